#!/usr/bin/env bash
# Window benchmark: the real game side by side with Debian's peg-solitaire
# game (sgt-pegs, GTK3) and a bare SDL2 window, interleaved, under Xvfb with
# openbox.
#
#   bench/window_bench.sh [runs]                 (default 8 runs of each)
#   TIBERLUND_BINARY=build/tiberlund IDLE_SECONDS=10 WM=openbox PULSE=1 bench/window_bench.sh 8
#   FACTOR=2 BEFORE=/path/to/an/older/tiberlund bench/window_bench.sh 10
#
# FACTOR (1, 2 or 3) is the factor everything is drawn at: GDK_SCALE for the
# game, the older game and the peer (GTK3 honours it too), the bare window at
# that many times its size, on a screen it fits (1024 x 768 at 1, 2560 x
# 1600 at 2, 3840 x 2160 at 3; SCREEN=WxH for another). BEFORE adds a run of
# another build of the game ("before", the dummy driver as "game"), so that
# one run compares the two, round by round.
#
# Installs what is missing (scripts/setup.sh --bench) and, without
# TIBERLUND_BINARY, builds the game in build/ first. One round of all four
# runs first as a warm-up, not counted.
#
# Each round starts, one after the other in a rotating order:
#   game          the game, SDL_AUDIODRIVER=dummy (the music plays)
#   game+pulse    the game against a PulseAudio server with a null sink that
#                 this script starts on a private runtime directory and stops
#                 at the end (PULSE=0 leaves it out)
#   game-silent   the game with SDL_AUDIODRIVER naming no driver: no sound
#                 device, so the audio's share of the start shows
#   peer          /usr/games/sgt-pegs (PEER=... for another)
#   bare          bench/bare_window.c: SDL_Init, one window, one present
# and measures, for each:
#   first frame   from just before fork() to the last drawing before the
#                 window first showed its settled picture, seen from outside
#                 through the X DAMAGE extension (bench/frame_watch.c): the
#                 same yardstick for all three
#   peak memory   VmHWM after start-up and IDLE_SECONDS of idling; for the
#                 game also after the walk through its screens below
#   idle CPU      CPU time of all threads over IDLE_SECONDS without input
#                 (/proc/PID/task/*/schedstat), and the wake-ups (context
#                 switches of all threads) a second
# and for the game only:
#   click         a click on the welcome panel's Cross icon: from the button
#                 release reaching the game to the next frame presented
#   stall         the longest stretch of work of the game's event loop after
#                 its first frame (its trace prints every one of 2 ms or
#                 more), over the start, the idling, the click and a walk
#                 through the help, the about page, the best scores and the
#                 sending form, with a letter typed into it
# The game runs in a copy of data/, cursor.cur and Manual.html. Prints each
# run and then a table of medians (min .. max) and the ratios to the peer.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
if [[ -n ${1:-} && ! ${1:-} =~ ^[0-9]+$ ]]; then  # the old form: [binary] [runs]
  TIBERLUND_BINARY=$1
  shift
fi
runs=${1:-8}
source "$here/bench/game_binary.sh"
before=${BEFORE:+$(realpath "$BEFORE")}
factor=${FACTOR:-1}
[[ $factor =~ ^[123]$ ]] || { echo "FACTOR is 1, 2 or 3" >&2; exit 2; }
case $factor in
  1) screen=${SCREEN:-1024x768} ;;
  2) screen=${SCREEN:-2560x1600} ;;
  3) screen=${SCREEN:-3840x2160} ;;
esac
peer=${PEER:-/usr/games/sgt-pegs}
wm=${WM:-openbox}
pulse=${PULSE:-1}
idle=${IDLE_SECONDS:-10}

[[ -x $binary ]] || { echo "no game binary at $binary (build it first)" >&2; exit 2; }
[[ -z $before || -x $before ]] || { echo "no game binary at $before" >&2; exit 2; }
[[ -x $peer ]] || { echo "no peer at $peer (apt-get install sgt-puzzles)" >&2; exit 2; }
need=(Xvfb xdotool cc pkg-config /usr/bin/python3)
[[ $wm == openbox ]] && need+=(openbox)
[[ $pulse == 1 ]] && need+=(pulseaudio)
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh --bench installs it)" >&2; exit 2; }
done
[[ -f /usr/include/X11/extensions/Xdamage.h ]] || { echo "libxdamage-dev is missing (scripts/setup.sh --bench)" >&2; exit 2; }

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/frame_watch" "$here/bench/frame_watch.c" -lX11 -lXext -lXdamage
# shellcheck disable=SC2046
cc -O2 -o "$work/bare_window" "$here/bench/bare_window.c" $(pkg-config --cflags --libs sdl2)

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"
if [[ $wm == openbox ]]; then
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

pulse_socket=""
if [[ $pulse == 1 ]]; then
  mkdir -p "$work/pulse-runtime" "$work/pulse-home"
  chmod 700 "$work/pulse-runtime"
  pulse_socket=$work/pulse-runtime/native
  HOME=$work/pulse-home XDG_RUNTIME_DIR=$work/pulse-runtime \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    -L "module-null-sink sink_name=bench" \
    -L "module-native-protocol-unix socket=$pulse_socket auth-anonymous=1" \
    >"$work/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -S $pulse_socket ]] && break; sleep 0.05; done
  [[ -S $pulse_socket ]] || { echo "PulseAudio did not start:" >&2; cat "$work/pulse.log" >&2; exit 2; }
fi

mkdir -p "$work/game"
cp -r "$here/data" "$here/cursor.cur" "$here/Manual.html" "$work/game/"

PYTHONPATH="$here/bench" /usr/bin/python3 - "$work" "$binary" "$peer" "$runs" "$idle" "$pulse_socket" "$factor" "$before" <<'EOF'
import os, re, subprocess, sys, time

from figures import print_table, trace_lines

work, binary, peer, runs, idle, pulse_socket, factor, before = sys.argv[1:]
runs, idle, K = int(runs), float(idle), int(factor)
watch, bare = os.path.join(work, "frame_watch"), os.path.join(work, "bare_window")
game_dir = os.path.join(work, "game")

def env_for(kind):
    env = dict(os.environ)
    for k in ("SDL_VIDEODRIVER", "PULSE_SERVER", "SDL_AUDIODRIVER", "GDK_SCALE"):
        env.pop(k, None)
    if K > 1 and kind != "bare":
        env["GDK_SCALE"] = str(K)
    if kind == "before":
        env["TIBERLUND_TRACE_FRAMES"] = "1"
        env["SDL_AUDIODRIVER"] = "dummy"
    if kind.startswith("game"):
        env["TIBERLUND_TRACE_FRAMES"] = "1"
        if kind == "game+pulse":
            env["SDL_AUDIODRIVER"] = "pulseaudio"
            env["PULSE_SERVER"] = "unix:" + pulse_socket
        elif kind == "game-silent":
            env["SDL_AUDIODRIVER"] = "no-such-driver"
        else:
            env["SDL_AUDIODRIVER"] = "dummy"
    return env

def tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []

def cpu_and_switches(pid):
    cpu = switches = 0
    for t in tasks(pid):
        try:
            cpu += int(open(f"/proc/{pid}/task/{t}/schedstat").read().split()[0])
            for line in open(f"/proc/{pid}/task/{t}/status"):
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        except OSError:
            pass
    return cpu, switches

def hwm_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM"):
            return int(line.split()[1]) / 1024
    return float("nan")

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=False, capture_output=True, timeout=30)

def walk_screens(pid, trace):
    """Click Cross, then the help, the about page, the best scores and the sending form."""
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                       capture_output=True, text=True)
    wid = r.stdout.split()[-1] if r.stdout.split() else None
    if not wid:
        return float("nan")
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True,
                         text=True).stdout
    x0 = int(re.search(r"X=(-?\d+)", geo).group(1))
    y0 = int(re.search(r"Y=(-?\d+)", geo).group(1))
    frames_before = sum(1 for w, _ in trace_lines(trace) if w == "frame")
    xdo("mousemove", "--sync", x0 + K * (26 + 348 + 15), y0 + K * (21 + 135 + 15), "click", "1")
    click = float("nan")
    for _ in range(200):
        lines = trace_lines(trace)
        releases = [t for w, t in lines if w == "release"]
        frames = [t for w, t in lines if w == "frame"][frames_before:]
        after = [f for f in frames if releases and f >= releases[0]]
        if after:
            click = (after[0] - releases[0]) * 1000
            break
        time.sleep(0.01)
    time.sleep(0.3)
    for x, y in [(462, 107), (462, 107), (462, 149), (462, 149), (462, 128),
                 (88 + 72 + 84, 112 + 144 + 20), (88 + 96 + 55, 312 + 3 + 8)]:
        xdo("mousemove", x0 + K * x, y0 + K * y, "click", "1")
        time.sleep(0.3)
    xdo("type", "--delay", "30", "ab")
    time.sleep(0.5)
    return click

def run_one(kind):
    xdo("mousemove", "0", "0")
    if kind.startswith("game"):
        argv, cwd = [binary], game_dir
    elif kind == "before":
        argv, cwd = [before], game_dir
    elif kind == "peer":
        argv, cwd = [peer], work
    else:
        argv, cwd = [bare, str(K)], work
    err_path = os.path.join(work, f"err-{kind}")
    err = open(err_path, "wb")
    w = subprocess.Popen([watch, "--", *argv], cwd=cwd, env=env_for(kind), stdout=subprocess.PIPE,
                         stderr=err, text=True)
    info = {}
    for line in w.stdout:
        k, _, v = line.strip().partition(" ")
        info[k] = v
        if k == "done":
            break
    w.wait()
    pid = int(info.get("pid", 0))
    row = {"first frame (ms)": float(info.get("first-frame", "nan"))}
    try:
        time.sleep(1)
        c0, s0 = cpu_and_switches(pid)
        t0 = time.monotonic()
        time.sleep(idle)
        c1, s1 = cpu_and_switches(pid)
        dt = time.monotonic() - t0
        row["idle CPU (ms/s)"] = (c1 - c0) / 1e6 / dt
        row["idle wake-ups (/s)"] = (s1 - s0) / dt
        row["peak memory (MB)"] = hwm_mb(pid)
        if kind.startswith("game") or kind == "before":
            row["click -> pixels (ms)"] = walk_screens(pid, err_path)
            row["peak memory, every screen seen (MB)"] = hwm_mb(pid)
    finally:
        try:
            os.kill(pid, 15)
        except (OSError, ValueError):
            pass
        for _ in range(100):
            if not os.path.exists(f"/proc/{pid}") or open(f"/proc/{pid}/stat").read().split()[2] == "Z":
                break
            time.sleep(0.05)
        err.close()
    if kind.startswith("game") or kind == "before":
        lines = trace_lines(err_path)
        frames = [t for w, t in lines if w == "frame"]
        busy = [float(w.split(":")[1]) for w, t in lines
                if w.startswith("busy:") and frames and t > frames[0]]
        row["longest stall (ms)"] = max(busy, default=0.0)
    return row

kinds = (["before"] if before else []) + ["game"] + (["game+pulse"] if pulse_socket else []) + \
    ["game-silent", "peer", "bare"]
results = {k: [] for k in kinds}
for kind in kinds:  # warm-up: caches of the file system, fontconfig, the X server
    run_one(kind)
for r in range(runs):
    order = kinds[r % len(kinds):] + kinds[:r % len(kinds)]
    for kind in order:
        row = run_one(kind)
        results[kind].append(row)
        print(f"run {r + 1} {kind:10s} " + "  ".join(f"{k} {v:.2f}" for k, v in row.items()),
              file=sys.stderr, flush=True)

figs = ["first frame (ms)", "peak memory (MB)", "peak memory, every screen seen (MB)",
        "idle CPU (ms/s)", "idle wake-ups (/s)", "click -> pixels (ms)", "longest stall (ms)"]
print(f"{runs} interleaved runs of each at factor {K}, {idle:g} s idle; median (min .. max)\n")
print_table(results, figs)
EOF
