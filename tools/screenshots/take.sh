#!/usr/bin/env bash
# Takes the screenshots under docs/screenshots/ from the real game under Xvfb.
# Usage: tools/screenshots/take.sh [path/to/tiberlund]
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=$(realpath "${1:-build/tiberlund}")
OUT=$PWD/docs/screenshots
mkdir -p "$OUT"
WORK=$(mktemp -d)
cp -r data cursor.cur Manual.html "$WORK/"
printf '1650\r\n2550\r\n' > "$WORK/data/score.dat"
DISP=:$((90 + RANDOM % 100))
Xvfb "$DISP" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
cleanup() { kill "${GPID:-}" 2>/dev/null || true; kill "$XPID" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
export DISPLAY=$DISP
sleep 1
(cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$BIN") &
GPID=$!
sleep 1.5
# The window is centred on the 1024 x 768 screen.
X0=$(((1024 - 592) / 2)); Y0=$(((768 - 460) / 2))
click() { xdotool mousemove $((X0 + $1)) $((Y0 + $2)) click 1; sleep 0.3; }
park() { xdotool mousemove 1000 760; sleep 0.2; }
shot() { park; import -window root -crop 592x460+$X0+$Y0 +repage "$OUT/$1.png"; }
shot welcome
click 271 165            # the Triangle icon
click $((40 + 98 + 22)) $((55 + 232 + 22))   # smallb11
click $((40 + 158 + 22)) $((55 + 136 + 22))  # into buttonb5
click $((40 + 218 + 22)) $((55 + 232 + 22))  # choose smallb13
shot triangle
click $((120 + 40)) $((24 + 9))       # the word CROSS on the frame
click $((88 + 22)) $((216 + 22))    # choose small15
click $((184 + 22)) $((216 + 22))   # jump right into the centre
click $((184 + 22)) $((312 + 22))   # choose small28
click $((184 + 22)) $((168 + 22))   # jump up over small23
click $((184 + 22)) $((120 + 22))   # choose small5
shot cross
click 462 107            # Nápověda
shot help
click 462 107
click 462 149            # About
shot about
click 462 149
click 462 196            # save-score button
shot score
click 462 196
click 462 128            # best scores
shot best
click $((88 + 72 + 84)) $((112 + 144 + 20))
click $((88 + 96 + 55)) $((312 + 3 + 8))
xdotool type --delay 30 'pegfan'
sleep 0.3
shot sending
# All of them side by side.
montage "$OUT"/{welcome,cross,triangle,help,about,score,best,sending}.png -tile 4x2 \
  -geometry 296x230+4+4 -background '#002346' "$OUT/overview.png"
echo "screenshots written to $OUT"
