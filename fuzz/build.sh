#!/usr/bin/env bash
# Builds the libFuzzer targets into DIR with clang and runs each one briefly
# from its seed corpus in fuzz/corpus/<name>/ (new inputs go to DIR, not to
# the repository). By default each target makes FUZZ_RUNS inputs (30000)
# from a fixed seed, so a run gives the same verdict every time it is made;
# FUZZ_SECONDS instead fuzzes each target that long from a random seed, to
# look for new faults.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: fuzz/build.sh BUILD_DIR}
runs=${FUZZ_RUNS:-30000}
seconds=${FUZZ_SECONDS:-}
if [[ -n "$seconds" ]]; then
  budget=(-max_total_time="$seconds")
  told="for ${seconds}s"
else
  budget=(-seed=1 -runs="$runs" -max_total_time=120)
  told="for $runs inputs"
fi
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
  echo "fuzzing $name $told"
  if ! (cd "$out" && "./$name" "${budget[@]}" -rss_limit_mb=512 -timeout=10 \
        -artifact_prefix="$out/artifacts/$name/" "${args[@]}") >"$log" 2>&1; then
    echo "$name failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    status=1
  else
    grep -E '^(Done|#[0-9]+.*DONE)' "$log" | tail -n 1 || true
  fi
done
exit "$status"
