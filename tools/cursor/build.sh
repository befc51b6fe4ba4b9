#!/usr/bin/env bash
# Builds cursor.cur (beside data/) from the drawing cursor.txt. Standard
# library only; deterministic.
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
/usr/bin/python3 "$here/make_cursor.py" "$here/cursor.txt" "$root/cursor.cur"
echo "cursor: cursor.cur"
