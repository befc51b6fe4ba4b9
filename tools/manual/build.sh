#!/usr/bin/env bash
# Builds Manual.html (beside data/) from manual.html.in, drawing the boards
# as inline SVG from the game's own pictures (tools/art/svg). Standard library
# only; deterministic.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
/usr/bin/python3 "$here/build_manual.py" "$here/manual.html.in" "$root/Manual.html"
echo "manual: Manual.html"
