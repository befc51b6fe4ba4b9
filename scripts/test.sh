#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIBERLUND_WERROR=ON -DTIBERLUND_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
if [[ -x fuzz/build.sh ]]; then bash fuzz/build.sh "$BUILD-fuzz"; fi
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"
