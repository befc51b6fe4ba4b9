#!/usr/bin/env bash
# Wayland benchmark: the real game side by side with Debian's peg-solitaire
# game (sgt-pegs, GTK3) running natively on the same headless sway 1.7
# (pixman renderer, Xwayland on), interleaved.
#
#   bench/wayland_bench.sh [runs]                 (default 8 runs of each)
#   TIBERLUND_BINARY=build/tiberlund IDLE_SECONDS=5 SCALE=2 bench/wayland_bench.sh 10
#
# SCALE (1, 2 or 3) is the output's scale: 1024 x 768 of the layout, at that
# many device pixels each. The native windows are drawn at it; an X window
# through Xwayland is drawn at factor 1 and enlarged by sway.
#
# Installs what is missing (scripts/setup.sh --bench) and, without
# TIBERLUND_BINARY, builds the game in build/ first. sway runs as the tests'
# unprivileged user when this runs as root (tests/py/wayland_support.py). One
# round of every run first as a warm-up, not counted.
#
# Each round starts, one after the other in a rotating order:
#   game          the game as a Wayland session starts it (WAYLAND_DISPLAY and
#                 DISPLAY both set, SDL_VIDEODRIVER unset): natively where the
#                 game has its Wayland window, else through Xwayland; the
#                 "shell" figure says which (1 for xdg-shell, 0 for Xwayland)
#   game-x11      the game on X11 through Xwayland (SDL_VIDEODRIVER=x11,
#                 WAYLAND_DISPLAY unset)
#   peer          /usr/games/sgt-pegs with GDK_BACKEND=wayland (PEER=...)
# and measures, for each:
#   first frame   from just before the process is started to its window
#                 showing in sway: sway's "new" window event (a Wayland
#                 window is mapped with its first drawn buffer); for the game
#                 the later of that and its first frame drawn (its trace),
#                 as an X window can be mapped before it is drawn
#   peak memory   VmHWM after start-up and IDLE_SECONDS of idling
#   idle CPU      CPU time of all threads over IDLE_SECONDS without input
# and for the game only:
#   click         a click on the welcome panel's Cross icon through the
#                 virtual pointer: from the button release reaching the game
#                 to the next frame presented (its trace)
# All runs use SDL_AUDIODRIVER=dummy (the music plays). Prints each run and
# then a table of medians (min .. max) and the ratios to the peer.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-8}
source "$here/bench/game_binary.sh"
scale=${SCALE:-1}
[[ $scale =~ ^[123]$ ]] || { echo "SCALE is 1, 2 or 3" >&2; exit 2; }
peer=${PEER:-/usr/games/sgt-pegs}
idle=${IDLE_SECONDS:-5}
[[ -x $binary ]] || { echo "no game binary at $binary (build it first)" >&2; exit 2; }
[[ -x $peer ]] || { echo "no peer at $peer (apt-get install sgt-puzzles)" >&2; exit 2; }
for tool in sway swaymsg grim wtype Xwayland xprop /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

TIBERLUND_BINARY=$binary TIBERLUND_SOURCE_DIR=$here \
  /usr/bin/python3 - "$here" "$peer" "$runs" "$idle" "$scale" <<'EOF'
import json, os, shutil, subprocess, sys, tempfile, threading, time

here, peer, runs, idle, K = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), \
    int(sys.argv[5])
sys.path.insert(0, os.path.join(here, "tests", "py"))
sys.path.insert(0, os.path.join(here, "bench"))
from figures import print_table, trace_lines  # noqa: E402
from wayland_support import THROUGH_XWAYLAND, Compositor, own_tree  # noqa: E402

CROSS_ICON = (26 + 348 + 15, 21 + 135 + 15)


class NewWindows:
    """sway's "new" window events, each with the time it was read."""

    def __init__(self, wl):
        self.proc = wl.spawn(["swaymsg", "-r", "-m", "-t", "subscribe", '["window"]'],
                             stdout=subprocess.PIPE, text=True)
        self.events = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            now = time.time()
            try:
                e = json.loads(line)
            except ValueError:
                continue
            if e.get("change") == "new":
                with self.lock:
                    self.events.append((now, e.get("container") or {}))

    def after(self, t, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                for when, c in self.events:
                    if when >= t:
                        return when, c
            time.sleep(0.001)
        return None, None


def tasks_cpu(pid):
    cpu = 0
    try:
        for t in os.listdir(f"/proc/{pid}/task"):
            try:
                cpu += int(open(f"/proc/{pid}/task/{t}/schedstat").read().split()[0])
            except OSError:
                pass
    except OSError:
        pass
    return cpu


def hwm_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM"):
            return int(line.split()[1]) / 1024
    return float("nan")



def env_for(wl, kind):
    extra = {"SDL_AUDIODRIVER": "dummy"}
    if kind == "peer":
        extra.update({"GDK_BACKEND": "wayland", "DISPLAY": None})
    else:
        extra["TIBERLUND_TRACE_FRAMES"] = "1"
        if kind == "game-x11":
            extra.update(THROUGH_XWAYLAND)
    return wl.env(extra)


def click_time(wl, node, trace_path):
    """A click on the Cross icon; ms from its release to the next frame."""
    x, y, w, h = Compositor.content_rect(node)
    k = w / 592
    before = len(trace_lines(trace_path))
    wl.click(x + CROSS_ICON[0] * k, y + CROSS_ICON[1] * k)
    for _ in range(500):
        lines = trace_lines(trace_path)[before:]
        releases = [t for what, t in lines if what == "release"]
        frames = [t for what, t in lines if what == "frame" and releases and t >= releases[0]]
        if frames:
            return (frames[0] - releases[0]) * 1000
        time.sleep(0.01)
    return float("nan")


def run_one(wl, windows, kind, folder):
    err_path = os.path.join(folder, f"err-{kind}")
    argv = [peer] if kind == "peer" else [game_binary]
    cwd = folder if kind == "peer" else os.path.join(folder, "game")
    with open(err_path, "wb") as err:
        t0 = time.time()
        proc = wl.spawn(argv, env=env_for(wl, kind), cwd=cwd, stdout=subprocess.DEVNULL,
                        stderr=err)
    row = {}
    try:
        shown, node = windows.after(t0)
        first = float("nan")
        if shown is not None:
            first = shown
            if kind != "peer":
                for _ in range(500):
                    frames = [t for what, t in trace_lines(err_path) if what == "frame"]
                    if frames:
                        first = max(first, frames[0])
                        break
                    time.sleep(0.002)
        row["first frame (ms)"] = (first - t0) * 1000
        if node:
            row["shell"] = 1.0 if node.get("shell") == "xdg_shell" else 0.0
        time.sleep(1)
        c0, m0 = tasks_cpu(proc.pid), time.monotonic()
        time.sleep(idle)
        row["idle CPU (ms/s)"] = (tasks_cpu(proc.pid) - c0) / 1e6 / (time.monotonic() - m0)
        row["peak memory (MB)"] = hwm_mb(proc.pid)
        if kind != "peer" and node:
            found = wl.find_window(pid=proc.pid) or wl.find_window(name="Tiberlund") or node
            row["click -> pixels (ms)"] = click_time(wl, found, err_path)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        wl.procs.remove(proc)
        wl.park()
        # The next run starts once this window is gone.
        for _ in range(500):
            if not any(n.get("pid") == proc.pid for n in wl.windows()):
                break
            time.sleep(0.01)
    return row


size = (1024 * K, 768 * K)
kinds = ["game", "game-x11", "peer"]
results = {k: [] for k in kinds}
with Compositor(size=size, scale=K, xwayland=True) as wl:
    folder = tempfile.mkdtemp(prefix="tiberlund-wl-bench-")
    try:
        os.makedirs(os.path.join(folder, "game"))
        for name in ("data", "cursor.cur", "Manual.html"):
            src = os.path.join(here, name)
            (shutil.copytree if os.path.isdir(src) else shutil.copy)(
                src, os.path.join(folder, "game", name))
        own_tree(folder, wl.uid, wl.gid)
        game_binary = wl.runnable(os.environ["TIBERLUND_BINARY"], os.path.join(folder, "game"))
        windows = NewWindows(wl)
        time.sleep(0.2)
        for kind in kinds:  # warm-up: caches of the file system, fontconfig, Xwayland
            run_one(wl, windows, kind, folder)
        for r in range(runs):
            order = kinds[r % len(kinds):] + kinds[:r % len(kinds)]
            for kind in order:
                row = run_one(wl, windows, kind, folder)
                results[kind].append(row)
                print(f"run {r + 1} {kind:9s} " + "  ".join(f"{k} {v:.2f}" for k, v in row.items()),
                      file=sys.stderr, flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


figs = ["first frame (ms)", "peak memory (MB)", "idle CPU (ms/s)", "click -> pixels (ms)",
        "shell"]
print(f"{runs} interleaved runs of each on a headless sway at scale {K}, {idle:g} s idle; "
      "median (min .. max)\n")
print_table(results, figs)
EOF
