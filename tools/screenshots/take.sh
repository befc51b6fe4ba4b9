#!/usr/bin/env bash
# Takes the screenshots under docs/screenshots/ from the real game under Xvfb.
# Usage: tools/screenshots/take.sh [path/to/tiberlund]
#   SCALE=2 tools/screenshots/take.sh   the welcome panel and both boards as
#                                       the game draws them at factor 2
#                                       (GDK_SCALE=2): welcome@2x.png, ...
#   ALL=1   at a factor, every screen (not kept in docs/)
#   OUT=dir where to write them (default docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/../.."
BIN=$(realpath "${1:-build/tiberlund}")
OUT=$(realpath -m "${OUT:-docs/screenshots}")
K=${SCALE:-1}
mkdir -p "$OUT"
WORK=$(mktemp -d)
cp -r data cursor.cur Manual.html "$WORK/"
printf '1650\r\n2550\r\n' > "$WORK/data/score.dat"
# A screen the window fits on at the factor.
SW=1024; SH=768
if (( K > 1 )); then SW=3840; SH=2160; fi
DISP=:$((90 + RANDOM % 100))
Xvfb "$DISP" -screen 0 ${SW}x${SH}x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
cleanup() { kill "${GPID:-}" 2>/dev/null || true; kill "$XPID" 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT
export DISPLAY=$DISP
sleep 1
if (( K > 1 )); then
  (cd "$WORK" && GDK_SCALE=$K SDL_AUDIODRIVER=dummy exec "$BIN") &
else
  (cd "$WORK" && SDL_AUDIODRIVER=dummy exec "$BIN") &
fi
GPID=$!
sleep 1.5
# The window is centred on the screen; clicks are at window pixels.
W=$((592 * K)); H=$((460 * K))
X0=$(((SW - W) / 2)); Y0=$(((SH - H) / 2))
click() { xdotool mousemove $((X0 + K * $1)) $((Y0 + K * $2)) click 1; sleep 0.3; }
park() { xdotool mousemove $((SW - 24)) $((SH - 8)); sleep 0.2; }
shot() {
  local name=$1
  if (( K > 1 )); then
    [[ ${ALL:-} == 1 || $name =~ ^(welcome|triangle|cross)$ ]] || return 0
    name=$name@${K}x
  fi
  park
  import -window root -crop ${W}x${H}+$X0+$Y0 +repage "$OUT/$name.png"
}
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
# The nickname box: the click selects its initial text, which the typing replaces.
click $((88 + 96 + 55)) $((312 + 3 + 8))
xdotool type --delay 30 'pegfan'
sleep 0.3
shot sending
if (( K == 1 )); then
  # All of them side by side.
  montage "$OUT"/{welcome,cross,triangle,help,about,score,best,sending}.png -tile 4x2 \
    -geometry 296x230+4+4 -background '#002346' "$OUT/overview.png"
fi
echo "screenshots written to $OUT"
