#!/usr/bin/env bash
# Makes src/game/solver_table.bin, the solver's table of Cross positions, with
# tools/solver_table.cpp: about 5 minutes on 15 cores and 1.1 GB of memory.
# The output is the same on every run; the build embeds the committed file as it is.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -Werror -pthread -I "$root/src" \
  "$here/solver_table.cpp" "$root/src/game/solver_table.cpp" "$root/src/game/solver_search.cpp" -o "$tmp/solver_table"
"$tmp/solver_table" "$tmp/solver_table.bin"
mv "$tmp/solver_table.bin" "$root/src/game/solver_table.bin"
echo "solver table: src/game/solver_table.bin"
