#!/usr/bin/env bash
# Regenerates every picture, the program icon and the window region from the
# SVG sources in tools/art/svg (needs rsvg-convert, python3-pil, python3-numpy
# and the DejaVu fonts: scripts/setup.sh --tools installs them).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
/usr/bin/python3 "$here/build.py" "$@"
