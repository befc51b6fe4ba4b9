#!/usr/bin/env bash
# Window benchmark: the real game under Xvfb, median of several runs.
#
#   bench/window_bench.sh [path/to/tiberlund] [runs]
#
# Measures, per run:
#   first frame  start of the process (just before exec) to the first frame
#                presented (the game prints it when TIBERLUND_TRACE_FRAMES=1)
#   peak RSS     VmHWM of the process after start-up and 10 s of idling
#   idle CPU     CPU time of all the game's threads over 10 s with no input
#                (/proc/PID/task/*/schedstat, in ns; utime+stime from
#                /proc/PID/stat as well, in clock ticks), and of the window's
#                own thread alone
#   click        a click on the welcome panel's Cross icon: from the button
#                release reaching the game to the next frame presented; and
#                from just before xdotool starts to that frame (an upper
#                bound that includes starting xdotool)
# The game runs in the repository (so data/ is found) with the audio the
# machine offers (SDL_AUDIODRIVER is passed through; unset by default).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-${TIBERLUND_BINARY:-$here/build/tiberlund}}
runs=${2:-5}
idle_seconds=${IDLE_SECONDS:-10}
[[ -x $binary ]] || { echo "no game binary at $binary (build it first, or pass its path)" >&2; exit 2; }
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server on a free display number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"

cpu_ns() {  # CPU time of every thread of a process, in ns
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    total=$((total + $(cut -d' ' -f1 "$t" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

results="$work/results"
: >"$results"
cd "$here"
for run in $(seq "$runs"); do
  trace="$work/trace$run"
  xdotool mousemove 0 0  # away from the window: the click's move below must move the pointer
  start=$EPOCHREALTIME
  TIBERLUND_TRACE_FRAMES=1 "$binary" 2>"$trace" &
  game_pid=$!
  for _ in $(seq 200); do grep -q "^tiberlund-trace frame" "$trace" 2>/dev/null && break; sleep 0.01; done
  sleep 1  # let start-up finish (activation, the first ticks)

  cpu0=$(cpu_ns "$game_pid"); t0=$(ticks "$game_pid"); main0=$(cut -d' ' -f1 "/proc/$game_pid/schedstat")
  sleep "$idle_seconds"
  cpu1=$(cpu_ns "$game_pid"); t1=$(ticks "$game_pid"); main1=$(cut -d' ' -f1 "/proc/$game_pid/schedstat")
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$game_pid/status")
  threads=$(ls "/proc/$game_pid/task" | wc -l)

  wid=$(xdotool search --onlyvisible --name '^Tiberlund$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  frames_before=$(grep -c "^tiberlund-trace frame" "$trace")
  click_start=$EPOCHREALTIME
  xdotool mousemove --sync $((X + 26 + 348 + 15)) $((Y + 21 + 135 + 15)) click 1
  for _ in $(seq 200); do
    (($(grep -c "^tiberlund-trace frame" "$trace") > frames_before)) && grep -q "^tiberlund-trace release" "$trace" && break
    sleep 0.01
  done
  kill "$game_pid"; wait "$game_pid" 2>/dev/null || true
  game_pid=""

  python3 - "$trace" "$start" "$click_start" "$((cpu1 - cpu0))" "$((t1 - t0))" "$hwm" "$threads" "$frames_before" "$((main1 - main0))" >>"$results" <<'EOF'
import sys
trace, start, click_start, cpu, ticks, hwm, threads, before, main = sys.argv[1:]
frames, release = [], None
for line in open(trace):
    p = line.split()
    if len(p) == 4 and p[0] == "tiberlund-trace":
        if p[1] == "frame":
            frames.append(float(p[3]))
        elif p[1] == "release" and release is None:
            release = float(p[3])
before = int(before)
after = [f for f in frames[before:] if release is not None and f >= release]
first = (frames[0] - float(start)) * 1000 if frames else float("nan")
click = (after[0] - release) * 1000 if after else float("nan")
click_wall = (after[0] - float(click_start)) * 1000 if after else float("nan")
print(f"{first:.1f} {int(hwm) / 1024:.1f} {int(cpu) / 1e6:.2f} {ticks} {click:.2f} {click_wall:.1f} {threads} {int(main) / 1e6:.2f}")
EOF
  echo "run $run: $(tail -1 "$results")" >&2
done

python3 - "$results" "$idle_seconds" <<'EOF'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
names = ["first frame (ms)", "peak RSS (MB)", f"idle CPU over {sys.argv[2]} s (ms, schedstat)",
         f"idle CPU over {sys.argv[2]} s (clock ticks)", "click -> changed pixels (ms, from the release)",
         "click -> changed pixels (ms, from starting xdotool)", "threads",
         f"idle CPU over {sys.argv[2]} s, window thread only (ms)"]
print(f"{len(rows)} runs, median (min .. max)")
for i, n in enumerate(names):
    col = [r[i] for r in rows]
    print(f"  {n:52s} {statistics.median(col):8.2f}   ({min(col):.2f} .. {max(col):.2f})")
EOF
