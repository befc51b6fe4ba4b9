#!/usr/bin/env bash
# Builds the four sound effects (assets/sounds/*.wav) and the background music
# (data/music.ogg) with our own synthesiser. Deterministic: the same sources
# give byte-identical files. Needs python3-numpy and vorbis-tools (oggenc).
set -euo pipefail
export PYTHONDONTWRITEBYTECODE=1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

/usr/bin/python3 "$here/sfx.py" "$root/assets/sounds"
/usr/bin/python3 "$here/music.py" "$here/music_score.txt" "$tmp/music.raw"
# A fixed stream serial number keeps the file the same from run to run.
oggenc --quiet --raw --raw-bits=16 --raw-chan=2 --raw-rate=44100 \
  --quality=4 --serial=1402197 \
  --title="Quiet Pegs" --artist="Quillon Games" --album="Tiberlund" \
  -o "$root/data/music.ogg" "$tmp/music.raw"
echo "audio: assets/sounds/{klik,wrong,new,win}.wav, data/music.ogg"
