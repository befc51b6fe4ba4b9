#!/usr/bin/python3
"""End to end: a request to end the program ends it at any moment, also while
an error box shows.

At start, in a directory without data/, the window's creation cannot read the
score file and its error box shows before the game window exists: SIGTERM, or
the window manager's close of the box, ends the program there, and the game
window never opens. While the game runs and an error box shows over it, the
window manager's close of the game window ends the program, box and all.
"""
import os
import shutil
import signal
import subprocess
import sys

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


if __name__ == "__main__":
    sys.exit(main([requests_at_start, window_close_during_a_box]))
