#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs the
# static analysis (scripts/static_check.sh) and every test; then the unit and platform tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and again under ThreadSanitizer; and each fuzz
# target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIBERLUND_WERROR=ON -DTIBERLUND_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
# cppcheck over src/: any finding without a waiver stops the run.
bash scripts/static_check.sh
if [[ -x fuzz/build.sh ]]; then bash fuzz/build.sh "$BUILD-fuzz"; fi
log="$BUILD/ctest-output.txt"
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" 2>&1 | tee "$log"
# Setup has installed every tool the end-to-end runs need: one that skipped
# (its tool or the binary missing) did not test anything.
if grep -E '^\s*[0-9]+ - test_[A-Za-z0-9_]*_e2e \(Skipped\)' "$log"; then
  echo "end-to-end runs were skipped after setup; see $log" >&2
  exit 1
fi
bash scripts/sanitizers.sh address "$BUILD-asan"
bash scripts/sanitizers.sh thread "$BUILD-tsan"
