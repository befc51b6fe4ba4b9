#!/usr/bin/python3
"""End to end: the real game under Xvfb, with openbox and with no window manager.

Checks, in each setting: the window is 592 x 460 and centred on the screen; the
welcome picture lies where the layout puts it; covered by another window and
shown again, the window shows what it showed before; a click on a point outside the
window's shape goes to the window behind it (an `xev` window that covers the
screen and prints the presses it gets) while a click inside the shape does not;
a left drag on the skin background moves the window by the mouse's distance; and
a click on the welcome panel's close picture ends the program with exit code 0.

Environment: TIBERLUND_BINARY (the built game), TIBERLUND_SOURCE_DIR (the repo;
the game runs there so that data/ is found). The X server and the processes are
handled by e2e_support.
"""
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

from e2e_support import (SCREEN_H, SCREEN_W, SKIP_CODE, game_env, start_xvfb, stop_processes,
                         wait_for)

WIN_W, WIN_H = 592, 460
# The welcome picture: panel `welcome` at (26, 21), `Image13` at (1, 2) in it.
WELCOME_AT = (27, 23)
# Image18, the close picture of the welcome panel: (26 + 472, 21 + 8), 20 x 20.
CLOSE_CENTRE = (26 + 472 + 10, 21 + 8 + 10)
OUTSIDE_SHAPE = (2, 2)  # a corner cut off by the region
SKIN_POINTS = [(300, 431), (572, 200)]  # uncovered skin background: bottom and right rims

SOURCE = os.environ.get("TIBERLUND_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
BINARY = os.environ.get("TIBERLUND_BINARY", "")
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


class Session:
    """One X server with an optional window manager, and everything started on it."""

    def __init__(self, window_manager):
        self.window_manager = window_manager
        self.procs = []
        self.env = None

    def start(self):
        xvfb, display = start_xvfb()
        self.procs.append(xvfb)
        self.env = game_env(display)
        if self.window_manager:
            self.spawn(["openbox", "--sm-disable"])
            if not wait_for(lambda: "window id" in self.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)):
                raise RuntimeError("openbox did not start")

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def run(self, argv, check=True):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError(f"{argv} failed: {r.stderr}")
        return r.stdout

    def stop(self):
        stop_processes(self.procs)
        self.procs = []

def window_geometry(session, wid):
    out = session.run(["xwininfo", "-id", wid])
    def num(label):
        return int(re.search(label + r":\s+(-?\d+)", out).group(1))
    return (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height"))


def raw_pixels(argv, env=None):
    return subprocess.run(argv, env=env, capture_output=True, check=True, timeout=30).stdout


def screenshot(session):
    """The root window as rows of RGB bytes."""
    return raw_pixels(["import", "-window", "root", "-depth", "8", "rgb:-"], session.env)


def pixel(shot, x, y):
    i = (y * SCREEN_W + x) * 3
    return tuple(shot[i:i + 3])


class GameOnScreen:
    def __init__(self, session):
        self.session = session
        self.press_log = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"tib-xev-{os.getpid()}.log")
        self.xev = None
        self.game = None
        self.wid = None

    def start(self):
        # A window behind the game that covers the screen and logs its presses.
        log = open(self.press_log, "w")
        self.xev = self.session.spawn(["xev", "-geometry", f"{SCREEN_W}x{SCREEN_H}+0+0",
                                       "-event", "button"], stdout=log, stderr=subprocess.DEVNULL)
        log.close()
        wait_for(lambda: self.session.run(["xdotool", "search", "--onlyvisible", "--name",
                                           "Event Tester"], check=False).strip())
        self.game = self.session.spawn([BINARY], cwd=SOURCE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE)
        def find():
            out = self.session.run(["xdotool", "search", "--onlyvisible", "--name", "^Tiberlund$"],
                                   check=False).split()
            return out[0] if out else None
        self.wid = wait_for(find, timeout=15)
        if not self.wid:
            raise RuntimeError("the game window did not appear")
        time.sleep(0.3)  # let the first frames land

    def presses(self):
        with open(self.press_log) as f:
            return [tuple(map(int, m)) for m in re.findall(r"ButtonPress.*?root:\(?(\d+),(\d+)\)?",
                                                           f.read(), re.S)]

    def to_screen(self, point):
        x, y, _, _ = window_geometry(self.session, self.wid)
        return x + point[0], y + point[1]

    def click_at(self, point):
        sx, sy = self.to_screen(point)
        self.session.run(["xdotool", "mousemove", "--sync", str(sx), str(sy), "click", "1"])

    def raise_window(self):
        if self.session.window_manager:
            self.session.run(["xdotool", "windowactivate", "--sync", self.wid], check=False)
        else:
            self.session.run(["xdotool", "windowraise", self.wid])
        time.sleep(0.2)

    def cleanup(self):
        try:
            os.remove(self.press_log)
        except OSError:
            pass


class WindowTest(unittest.TestCase):
    def setUp(self):
        if not BINARY or not os.path.exists(BINARY):
            self.skipTest("TIBERLUND_BINARY is not set to the built game")
        for tool in ("Xvfb", "xdotool", "xwininfo", "xev", "import", "openbox", "xprop"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed")

    def run_session(self, window_manager):
        session = Session(window_manager)
        game = None
        try:
            session.start()
            game = GameOnScreen(session)
            game.start()
            self.check_window(session, game)
        finally:
            if game:
                game.cleanup()
            session.stop()

    def check_window(self, session, game):
        with self.subTest("size and centre"):
            x, y, w, h = window_geometry(session, game.wid)
            self.assertEqual((w, h), (WIN_W, WIN_H))
            self.assertEqual((x, y), ((SCREEN_W - WIN_W) // 2, (SCREEN_H - WIN_H) // 2))

        with self.subTest("welcome picture"):
            self.check_welcome(session, game)

        with self.subTest("covered and shown again, the same picture"):
            x, y, w, h = window_geometry(session, game.wid)
            def window_rows():
                shot = screenshot(session)
                return [shot[((y + r) * SCREEN_W + x) * 3:((y + r) * SCREEN_W + x + w) * 3]
                        for r in range(h)]
            before = window_rows()
            behind = session.run(["xdotool", "search", "--onlyvisible", "--name",
                                  "Event Tester"]).split()[0]
            session.run(["xdotool", "windowraise", behind])
            covered = wait_for(lambda: window_rows() != before, timeout=5)
            self.assertTrue(covered, "the window behind never came over the game")
            game.raise_window()
            again = wait_for(lambda: window_rows() == before, timeout=5)
            self.assertTrue(again, "the game's window did not show its picture again")

        with self.subTest("clicks outside the shape go behind"):
            before = len(game.presses())
            game.click_at(SKIN_POINTS[1])  # inside the shape: the game's
            game.click_at(OUTSIDE_SHAPE)
            got = wait_for(lambda: game.presses()[before:], timeout=5)
            self.assertEqual(got, [game.to_screen(OUTSIDE_SHAPE)],
                             "only the press outside the shape reaches the window behind")
            # A window manager raises the window behind on that click: bring the game back.
            game.raise_window()

        with self.subTest("drag on the skin moves the window"):
            for start, (dx, dy) in zip(SKIN_POINTS, [(-60, -40), (45, 25)]):
                x0, y0, _, _ = window_geometry(session, game.wid)
                sx, sy = x0 + start[0], y0 + start[1]
                session.run(["xdotool", "mousemove", "--sync", str(sx), str(sy), "mousedown", "1"])
                for i in range(1, 6):
                    session.run(["xdotool", "mousemove", "--sync", str(sx + dx * i // 5),
                                 str(sy + dy * i // 5)])
                    time.sleep(0.03)
                session.run(["xdotool", "mouseup", "1"])
                moved = wait_for(lambda: window_geometry(session, game.wid)[:2] == (x0 + dx, y0 + dy),
                                 timeout=5)
                self.assertTrue(moved, f"window at {window_geometry(session, game.wid)[:2]}, "
                                       f"expected {(x0 + dx, y0 + dy)}")

        with self.subTest("a right drag and a drag on the welcome panel do not move it"):
            x0, y0, _, _ = window_geometry(session, game.wid)
            for button, point in (("3", SKIN_POINTS[0]), ("1", (300, 300))):
                sx, sy = x0 + point[0], y0 + point[1]
                # One xdotool call per step, each waiting until the pointer is
                # there: a chained call may press before the pointer arrived.
                self.pointer_to(session, sx, sy)
                session.run(["xdotool", "mousedown", button])
                self.pointer_to(session, sx + 30, sy + 20)
                session.run(["xdotool", "mouseup", button])
                time.sleep(0.2)
                self.assertEqual(window_geometry(session, game.wid)[:2], (x0, y0))

        with self.subTest("the close picture ends the program"):
            game.click_at(CLOSE_CENTRE)
            try:
                code = game.game.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.fail("the game did not end after a click on Image18")
            self.assertEqual(code, 0, game.game.stderr.read().decode(errors="replace"))

    def pointer_to(self, session, x, y):
        session.run(["xdotool", "mousemove", str(x), str(y)])
        at = wait_for(lambda: session.run(["xdotool", "getmouselocation", "--shell"]).split()[:2]
                      == [f"X={x}", f"Y={y}"], timeout=5)
        self.assertTrue(at, f"the pointer did not reach {(x, y)}")

    def check_welcome(self, session, game):
        picture = os.path.join(SOURCE, "assets", "pictures", "welcome.png")
        if not os.path.exists(picture):
            self.skipTest("assets/pictures/welcome.png does not exist yet")
        size = subprocess.run([CONVERT, picture, "-format", "%w %h", "info:"], capture_output=True,
                              text=True, check=True).stdout.split()
        pw, ph = int(size[0]), int(size[1])
        rgba = raw_pixels([CONVERT, picture, "-depth", "8", "rgba:-"])
        shot = screenshot(session)
        wx, wy, _, _ = window_geometry(session, game.wid)
        compared = matched = 0
        # The title area of the picture, clear of the controls that lie on it.
        for py in range(20, min(130, ph), 9):
            for px in range(20, min(460, pw), 17):
                i = (py * pw + px) * 4
                r, g, b, a = rgba[i:i + 4]
                if a < 255 or (r, g, b) == (0, 255, 0):
                    continue
                compared += 1
                got = pixel(shot, wx + WELCOME_AT[0] + px, wy + WELCOME_AT[1] + py)
                if max(abs(got[0] - r), abs(got[1] - g), abs(got[2] - b)) <= 8:
                    matched += 1
        self.assertGreater(compared, 100)
        self.assertGreaterEqual(matched, compared * 0.98,
                                f"{matched} of {compared} pixels match the welcome picture")

    def test_with_openbox(self):
        self.run_session(window_manager=True)

    def test_without_window_manager(self):
        self.run_session(window_manager=False)


if __name__ == "__main__":
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # Every test skipped: the run could not happen here.
    sys.exit(SKIP_CODE if result.testsRun and len(result.skipped) == result.testsRun else 0)
