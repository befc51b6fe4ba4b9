#!/usr/bin/python3
"""End to end: a message bus that does not answer holds nothing up.

SDL connects to the session bus (and then the system bus) while it starts,
and waits on them without a deadline. Here the game starts under Xvfb with
each kind of bus: none, a real one (dbus-daemon, when installed), one that
accepts and never answers, one that answers garbage, a silent one found in
XDG_RUNTIME_DIR, and a good session bus with a silent system bus. In every
case the first frame comes about as soon as without a bus (bounded
generously: within 3 s of the time without one), the game answers a click,
and it ends at once on SIGTERM. The times are printed for the record.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

from e2e_support import BINARY, CROSS_ICON, Run, main, wait_for

# How much later than without a bus the first frame may come.
MARGIN_S = 3.0


class Listener:
    """A bus on a Unix socket that accepts every connection and then either
    says nothing (`garbage` None) or sends the garbage bytes; it keeps every
    connection open until stop()."""

    def __init__(self, path, garbage=None):
        self.path = path
        self.garbage = garbage
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(16)
        self.conns = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while True:
            try:
                c, _ = self.sock.accept()
            except OSError:
                return
            self.conns.append(c)
            if self.garbage is not None:
                try:
                    c.sendall(self.garbage)
                except OSError:
                    pass

    def stop(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        for c in self.conns:
            c.close()
        self.thread.join(timeout=2)
        if os.path.exists(self.path):
            os.unlink(self.path)


class TimedRun(Run):
    """The game started with its frame trace; `first_frame` is the seconds
    from its start to its first frame."""

    first_frame = None

    def _start_game(self):
        self.env["TIBERLUND_TRACE_FRAMES"] = "1"
        self.stderr_path = os.path.join(self.dir, "game-stderr.txt")
        started = time.time()
        with open(self.stderr_path, "wb") as err:
            self.game = self.spawn([BINARY], cwd=self.dir, stdout=subprocess.DEVNULL, stderr=err)

        def frame_at():
            for line in self.stderr().splitlines():
                words = line.split()
                if len(words) == 4 and words[:2] == ["tiberlund-trace", "frame"]:
                    return float(words[3])
            return None

        at = wait_for(frame_at, timeout=30)
        if at is not None:
            self.first_frame = at - started
            out = self.xdotool("search", "--onlyvisible", "--name", "^Tiberlund$", check=False)
            self.wid = out.split()[0] if out.split() else None
            if self.wid:
                self.origin = self.geometry()[:2]


def dbus_daemon(folder):
    """A real session bus in the folder: (process, address), or None."""
    if not shutil.which("dbus-daemon"):
        return None
    p = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--address=unix:path=" + os.path.join(folder, "real-bus"),
                          "--print-address=1"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    address = p.stdout.readline().decode().strip()
    return p, address


def start_once(env):
    """Starts the game with the environment's changes; (seconds to the first
    frame or None, answered a click, ended on SIGTERM within 2 s, stderr)."""
    with TimedRun(env=env) as run:
        if run.first_frame is None:
            return None, False, False, run.stderr()[-400:]
        clicked = False
        if run.wid:
            run.click(CROSS_ICON)
            clicked = wait_for(lambda: "press" in run.stderr(), timeout=5)
        run.game.send_signal(signal.SIGTERM)
        ended = run.wait_exit(timeout=2) is not None
        return run.first_frame, bool(clicked), ended, ""


def buses(checks):
    folder = tempfile.mkdtemp(prefix="tiberlund-bus-")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700)
    silent = Listener(os.path.join(folder, "silent"))
    garbage = Listener(os.path.join(folder, "garbage"), b"\x00\xffNOT A BUS\r\n" * 64)
    # The bus in XDG_RUNTIME_DIR, found there without DBUS_SESSION_BUS_ADDRESS.
    in_runtime = Listener(os.path.join(runtime, "bus"))
    empty_runtime = os.path.join(folder, "empty")
    os.makedirs(empty_runtime, mode=0o700)
    real = dbus_daemon(folder)
    none = {"DBUS_SESSION_BUS_ADDRESS": None, "XDG_RUNTIME_DIR": empty_runtime,
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + os.path.join(folder, "no-system-bus")}
    cases = [
        ("no bus", none),
        ("a bus that accepts and never answers",
         dict(none, DBUS_SESSION_BUS_ADDRESS="unix:path=" + silent.path)),
        ("a bus that answers garbage",
         dict(none, DBUS_SESSION_BUS_ADDRESS="unix:path=" + garbage.path)),
        ("a silent bus in XDG_RUNTIME_DIR", dict(none, XDG_RUNTIME_DIR=runtime)),
    ]
    if real:
        cases.append(("a real session bus", dict(none, DBUS_SESSION_BUS_ADDRESS=real[1])))
        cases.append(("a real session bus and a silent system bus",
                      dict(none, DBUS_SESSION_BUS_ADDRESS=real[1],
                           DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + silent.path)))
    else:
        print("SKIP  a real session bus: dbus-daemon is not installed")
    try:
        baseline = None
        for name, env in cases:
            # The best of two starts, so that one slow start of Xvfb or the
            # fonts does not count against the bus.
            results = [start_once(env) for _ in range(2)]
            times = [r[0] for r in results if r[0] is not None]
            first = min(times) if times else None
            print(f"      {name}: first frame after "
                  + ", ".join("none" if r[0] is None else f"{r[0]:.3f} s" for r in results),
                  flush=True)
            if baseline is None:
                baseline = first
            checks.check(f"{name}: the first frame comes", first is not None,
                         next((r[3] for r in results if r[0] is None), ""))
            if first is None:
                continue
            if baseline is not None:
                checks.check(f"{name}: the first frame comes within {MARGIN_S} s of the time "
                             "without a bus", first <= baseline + MARGIN_S,
                             f"{first:.3f} s against {baseline:.3f} s")
            checks.check(f"{name}: the game answers a click", all(r[1] for r in results))
            checks.check(f"{name}: SIGTERM ends it at once", all(r[2] for r in results))
    finally:
        for listener in (silent, garbage, in_runtime):
            listener.stop()
        if real:
            real[0].terminate()
            real[0].wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main([buses]))
