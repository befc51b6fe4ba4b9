#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from this directory,
# where its data/ folder, cursor.cur and Manual.html lie.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target tiberlund
exec "$BUILD/tiberlund" "$@"
