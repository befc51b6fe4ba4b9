#!/usr/bin/env bash
# Builds the libFuzzer targets into DIR with clang and runs each one briefly
# from its seed corpus in fuzz/corpus/<name>/ (new inputs go to DIR, not to
# the repository). FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: fuzz/build.sh BUILD_DIR}
seconds=${FUZZ_SECONDS:-20}
mkdir -p "$out"
out=$(cd "$out" && pwd)

CC=clang CXX=clang++ cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j"$(nproc)"

status=0
for source in "$here"/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  seeds="$here/corpus/${name%_fuzz}"
  found="$out/corpus/${name%_fuzz}"
  mkdir -p "$found" "$out/artifacts/$name"
  args=("$found")
  [[ -d "$seeds" ]] && args+=("$seeds")
  log="$out/$name.log"
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$out" && "./$name" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 \
        -artifact_prefix="$out/artifacts/$name/" "${args[@]}") >"$log" 2>&1; then
    echo "$name failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    status=1
  else
    grep -E '^(Done|#[0-9]+.*DONE)' "$log" | tail -n 1 || true
  fi
done
exit "$status"
