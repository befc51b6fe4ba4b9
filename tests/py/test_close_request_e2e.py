#!/usr/bin/python3
"""End to end: a request to end the program ends it at any moment, also while
an error box shows.

At start, in a directory without data/, the window's creation cannot read the
score file and its error box shows before the game window exists: SIGTERM, or
the window manager's close of the box, ends the program there, and the game
window never opens. While the game runs and an error box shows over it, the
window manager's close of the game window ends the program, box and all.
Ctrl+Q ends the process within 0.2 s of the window, however long the sound
device or the speech service takes to let go.
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from e2e_support import BINARY, CROSS_ICON, WIN_H, WIN_W, Run, close_request, main, menu_entry, \
    wait_for


class StartRun(Run):
    """The game started with a trace of its frames, not waited for."""

    def _start_game(self):
        self.env["TIBERLUND_TRACE_FRAMES"] = "1"
        self.stderr_path = os.path.join(self.dir, "game-stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.game = self.spawn([BINARY], cwd=self.dir, stdout=subprocess.DEVNULL, stderr=err)


def error_box(run):
    """The id of the shown error box: a window titled as the game, not of its size."""
    out = run.xdotool("search", "--onlyvisible", "--name", "^Tiberlund$", check=False)
    for wid in out.split():
        run.wid = wid
        try:
            if run.geometry()[2:] != (WIN_W, WIN_H):
                return wid
        except RuntimeError:
            pass  # gone meanwhile
    return None


def no_data(directory):
    shutil.rmtree(os.path.join(directory, "data"))


def ends_with_code_zero(checks, run, what):
    code = run.wait_exit(timeout=5)
    checks.check(f"{what}: the program ends at once with code 0", code == 0,
                 f"exit code {code}; {run.stderr()[-400:]}")


def requests_at_start(checks):
    for what, request in (("SIGTERM", lambda run, box: run.game.send_signal(signal.SIGTERM)),
                          ("the window manager's close",
                           lambda run, box: close_request(run.display, box))):
        with StartRun(prepare=no_data) as run:
            box = wait_for(lambda: error_box(run), timeout=15)
            if not checks.check(f"{what}: the start-up error box shows", box, run.stderr()):
                continue
            request(run, box)
            ends_with_code_zero(checks, run, what)
            checks.check(f"{what}: the game window never showed",
                         "tiberlund-trace frame" not in run.stderr(), run.stderr()[-400:])


def window_close_during_a_box(checks):
    with Run() as run:
        game = run.wid
        run.click(CROSS_ICON)
        os.remove(os.path.join(run.dir, "data", "score.dat"))
        run.click(menu_entry("scores"))  # cannot read the score file: the box
        box = wait_for(lambda: error_box(run), timeout=5)
        if not checks.check("the error box shows over the game", box):
            return
        close_request(run.display, game)
        ends_with_code_zero(checks, run, "the game window's close while the box shows")


PHASE_CLOSED = re.compile(r"^tiberlund-trace phase:closed \d+ ([\d.]+)$", re.M)


class SilentSocket:
    """A Unix socket that takes connections and never says a word."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(4)

    def close(self):
        self.sock.close()


def quitting_ends_the_process_soon_after_the_window(checks):
    """Ctrl+Q while the music plays (SDL's dummy device, whose thread sleeps
    a buffer's time before it lets go), also with speech on and a speech
    service that never answers: the process ends within 0.2 s of the window."""
    for what, speech in (("the music playing", False),
                         ("speech on, to a service that never answers", True)):
        with tempfile.TemporaryDirectory() as sockets:
            path = os.path.join(sockets, "speechd.sock")
            silent = SilentSocket(path)
            env = {"TIBERLUND_TRACE_FRAMES": "1", "SPEECHD_ADDRESS": f"unix_socket:{path}"}
            try:
                with Run(env=env) as run:
                    run.click(CROSS_ICON)
                    if speech:
                        run.keys("v")
                    run.keys("ctrl+q")
                    ended = wait_for(lambda: run.game.poll() is not None and time.time(), timeout=10,
                                     step=0.002)
                    closed = PHASE_CLOSED.findall(run.stderr())
                    if not checks.check(f"{what}: Ctrl+Q ends the program", ended and closed,
                                        run.stderr()[-400:]):
                        continue
                    took = ended - float(closed[-1])
                    checks.check(f"{what}: the process ends within 0.2 s of the window",
                                 took < 0.2 and run.game.returncode == 0,
                                 f"{took:.3f} s, exit code {run.game.returncode}")
            finally:
                silent.close()


if __name__ == "__main__":
    sys.exit(main([requests_at_start, window_close_during_a_box,
                   quitting_ends_the_process_soon_after_the_window]))
