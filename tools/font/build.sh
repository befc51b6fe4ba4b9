#!/usr/bin/env bash
# Builds the counter font data/thorazin.ttf from the grid drawings in
# glyphs.txt. Needs python3-fonttools. Deterministic: fixed timestamps.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
mkdir -p "$root/data"
/usr/bin/python3 "$here/build_font.py" "$here/glyphs.txt" "$root/data/thorazin.ttf"
echo "font: data/thorazin.ttf"
