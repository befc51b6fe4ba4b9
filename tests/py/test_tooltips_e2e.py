#!/usr/bin/python3
"""End to end: every hint of the layout shows whole, in both languages.

The mouse rests on each control that has a hint, in the state of the game
where the control shows; the tip that appears is found as what changed on the
screen between a picture taken before it and one taken after it. It must show
whole: a one-pixel black frame on all four sides around the tips' pale fill,
nothing of it cut by the game window's outline or by the screen's edges. The
game window does not redraw for a tip and keeps the keyboard focus. With the
window pushed against the screen's right and bottom edges, the tips of the
controls there still show whole on the screen; and with openbox managing the
window, tips show the same and a click on a tip reaches the game below it.
"""
import subprocess
import sys
import time

from PIL import Image, ImageChops, ImageGrab

from e2e_support import (CROSS_ICON, ENGLISH_FLAG, SCREEN_H, SCREEN_W, TRIANGLE_ICON, Run,
                         centre, cross_hole, game_env, main, menu_entry, start_xvfb, wait_for)

TIP_FILL = (255, 255, 225)
BLACK = (0, 0, 0)


def mid(x, y, w, h):
    return (x + w // 2, y + h // 2)


# The controls with a hint, by state of the game: name and a window point on it.
WELCOME = [("Triangle", TRIANGLE_ICON), ("Cross", CROSS_ICON)]
CROSS_BOARD = [
    ("Image11", mid(480, 211, 36, 36)), ("Image12", mid(480, 251, 36, 36)),
    ("Image16", mid(28, 25, 93, 19)), ("Image17", mid(122, 24, 78, 19)),
    ("back1", mid(40, 367, 43, 40)), ("Image1", mid(466, 298, 30, 18)),
    ("Image2", mid(432, 314, 30, 18)), ("menub", mid(411, 49, 105, 20)),
]
CZECH_MENU = [("novahra", menu_entry("first")), ("napoveda", menu_entry("help")),
              ("hiskore", menu_entry("scores")), ("info", menu_entry("about")),
              ("konec", menu_entry("quit")), ("uloz", mid(411, 186, 105, 20))]
ENGLISH_MENU = [("newgame", menu_entry("first")), ("helps", menu_entry("help")),
                ("hiscore", menu_entry("scores")), ("info", menu_entry("about")),
                ("quit", menu_entry("quit")), ("savescore", mid(411, 186, 105, 20))]
SCORE_PANEL = [("saveok", mid(88 + 209, 112 + 80, 85, 41)),
               ("Image23", mid(88 + 272, 112 + 176, 20, 20))]
BEST_PANEL = [("Image20", mid(88 + 284, 112 + 176, 20, 20))]
SEND_PANEL = [("Image26", mid(88 + 284, 312 + 3, 20, 20))]
HELP_PANEL = [("Image9", mid(35 + 304, 55 + 72, 46, 29)), ("Image10", mid(35 + 304, 55 + 32, 46, 29)),
              ("Image7", mid(35 + 336, 55 + 8, 20, 20))]
ABOUT_PANEL = [("Image24", mid(35 + 336, 55 + 8, 20, 20)), ("Image3", mid(35 + 8, 55 + 48, 193, 65)),
               ("Image5", mid(35 + 16, 55 + 176, 145, 33))]
TRIANGLE_BOARD = [("back2", mid(40, 367, 43, 40))]


class TipRun(Run):
    """A run with the frame trace on, and openbox if asked for."""

    def __init__(self, window_manager=False):
        super().__init__(env={"TIBERLUND_TRACE_FRAMES": "1"})
        self.window_manager = window_manager

    def _start_x(self):
        # A white screen behind the window: a tip cut by the window's outline
        # would show white there, not a black frame.
        xvfb, self.display = start_xvfb(["-wr"])
        self.procs.append(xvfb)
        self.env = game_env(self.display)
        self.env.update(self.extra_env)
        if self.window_manager:
            self.spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
            if not wait_for(lambda: "window id" in self.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)):
                raise RuntimeError("openbox did not start")

    def screen(self):
        return ImageGrab.grab(xdisplay=self.display).convert("RGB")

    def frames(self):
        return self.stderr().count("tiberlund-trace frame")

    def rest_on(self, point):
        """Moves the mouse onto a window point and leaves it there."""
        sx, sy = self.origin[0] + point[0], self.origin[1] + point[1]
        if (sx, sy) != self.pointer:
            self.xdotool("mousemove", "--sync", str(sx), str(sy))
            self.pointer = (sx, sy)
        return sx, sy


def whole_tip(shot, box):
    """Why the tip in the screen rectangle `box` (x0, y0, x1, y1) is not whole, or None."""
    x0, y0, x1, y1 = box
    if x1 - x0 < 8 or y1 - y0 < 8:
        return f"only {x1 - x0} x {y1 - y0} pixels changed"
    if x0 < 0 or y0 < 0 or x1 > shot.width or y1 > shot.height:
        return "it runs off the screen"
    px = shot.load()
    edges = [(x, y0) for x in range(x0, x1)] + [(x, y1 - 1) for x in range(x0, x1)] + \
            [(x0, y) for y in range(y0, y1)] + [(x1 - 1, y) for y in range(y0, y1)]
    broken = [p for p in edges if px[p] != BLACK]
    if broken:
        return f"its frame is broken at {len(broken)} points, first {broken[0]}: {px[broken[0]]}"
    corners = [(x0 + 1, y0 + 1), (x1 - 2, y0 + 1), (x0 + 1, y1 - 2), (x1 - 2, y1 - 2)]
    if any(px[p] != TIP_FILL for p in corners):
        return "the fill inside its frame is not the tips' colour"
    ink = [x for x in range(x0 + 1, x1 - 1) for y in range(y0 + 1, y1 - 1) if px[x, y] != TIP_FILL]
    if not ink:
        return "it holds no text"
    if min(ink) < x0 + 3 or max(ink) > x1 - 4:
        return "its text touches its frame"
    return None


def tip_box(shot, changed):
    """The tip's frame, (x0, y0, x1, y1): one pixel around the tips' fill among
    the changed pixels."""
    x0, y0, x1, y1 = changed
    area = shot.crop((max(0, x0 - 2), max(0, y0 - 2), x1 + 2, y1 + 2))
    fill = Image.new("RGB", area.size, TIP_FILL)
    inside = ImageChops.difference(area, fill).convert("L").point(lambda v: 255 if v == 0 else 0)
    got = inside.getbbox()
    if not got:
        return changed
    ox, oy = max(0, x0 - 2), max(0, y0 - 2)
    return (ox + got[0] - 1, oy + got[1] - 1, ox + got[2] + 1, oy + got[3] + 1)


def tip_shows_whole(checks, run, name, point):
    """Rests the mouse on a control and checks the tip that appears."""
    sx, sy = run.rest_on(point)
    time.sleep(0.15)  # a tip shown before is gone; the new one is not due yet
    frames = run.frames()
    before = run.screen()
    box = [None]

    def appeared():
        box[0] = ImageChops.difference(run.screen(), before).getbbox()
        return box[0]
    if not checks.check(f"{name}: a tip appears", wait_for(appeared, timeout=4, step=0.1),
                        "\n".join(l for l in run.stderr().splitlines() if "frame" not in l)[-600:]):
        return None
    time.sleep(0.1)  # drawn in full
    shot = run.screen()
    changed = ImageChops.difference(shot, before).getbbox()
    if not checks.check(f"{name}: the tip stays", changed):
        return None
    box = tip_box(shot, changed)
    why = whole_tip(shot, box)
    checks.check(f"{name}: the tip shows whole on the screen at {box}", why is None, why)
    near = box[0] <= sx < box[2] + 4 and -60 < box[1] - sy < 40
    checks.check(f"{name}: the tip lies at the mouse", near, f"mouse at {(sx, sy)}")
    checks.check(f"{name}: the game window does not redraw for it", run.frames() == frames,
                 f"{run.frames() - frames} frames")
    return box


def every_hint(checks):
    with TipRun() as run:
        for name, point in WELCOME:
            tip_shows_whole(checks, run, name, point)
        # The tip took no keyboard focus from the game window.
        focus = run.xdotool("getwindowfocus", check=False).strip()
        checks.check("the game window keeps the keyboard focus", focus == run.wid, focus)
        run.click(CROSS_ICON)
        for name, point in CROSS_BOARD + CZECH_MENU:
            tip_shows_whole(checks, run, name, point)
        # One jump beats the stored best of 0: the score panel offers to store it.
        run.click(centre(cross_hole(5)))
        run.click(centre(cross_hole(17)))
        run.click(dict(CZECH_MENU)["uloz"])
        for name, point in SCORE_PANEL:
            tip_shows_whole(checks, run, name, point)
        run.click(dict(SCORE_PANEL)["Image23"])
        run.click(dict(CZECH_MENU)["hiskore"])
        for name, point in BEST_PANEL:
            tip_shows_whole(checks, run, name, point)
        run.click(mid(88 + 72, 112 + 144, 169, 41))  # the send caption: the sending form
        for name, point in SEND_PANEL:
            tip_shows_whole(checks, run, name, point)
        # The server box's sample does not fit in it: a tip shows it whole,
        # wider than the box.
        box = tip_shows_whole(checks, run, "the server box", (88 + 96 + 55, 312 + 37 + 8))
        checks.check("the server box's tip is wider than the box", box and box[2] - box[0] > 120,
                     repr(box))
        run.click(dict(SEND_PANEL)["Image26"])
        run.click(dict(BEST_PANEL)["Image20"])
        run.click(dict(CZECH_MENU)["napoveda"])
        for name, point in HELP_PANEL:
            tip_shows_whole(checks, run, name, point)
        run.click(dict(HELP_PANEL)["Image7"])
        run.click(dict(CZECH_MENU)["info"])
        for name, point in ABOUT_PANEL:
            tip_shows_whole(checks, run, name, point)
        run.click(dict(ABOUT_PANEL)["Image24"])
        run.click(ENGLISH_FLAG)
        for name, point in ENGLISH_MENU:
            tip_shows_whole(checks, run, name, point)
        run.click(dict(CROSS_BOARD)["Image16"])  # the Triangle board
        for name, point in TRIANGLE_BOARD:
            tip_shows_whole(checks, run, name, point)


def at_the_screens_edges(checks):
    """The window pushed past the screen's right and bottom edges."""
    with TipRun() as run:
        run.click(CROSS_ICON)
        x, y = SCREEN_W - 500, SCREEN_H - 400
        run.xdotool("windowmove", "--sync", run.wid, str(x), str(y))
        wait_for(lambda: run.geometry()[:2] == (x, y), timeout=5)
        run.origin = run.geometry()[:2]
        checks.check("the window lies where it was moved", run.origin == (x, y), str(run.origin))
        for name, point in [("Image11", dict(CROSS_BOARD)["Image11"]),
                            ("back1", dict(CROSS_BOARD)["back1"])]:
            box = tip_shows_whole(checks, run, name, point)
            if box:
                checks.check(f"{name}: the tip lies within the screen",
                             box[2] <= SCREEN_W and box[3] <= SCREEN_H, str(box))


def with_openbox(checks):
    with TipRun(window_manager=True) as run:
        run.click(CROSS_ICON)
        for name, point in [("Image11", dict(CROSS_BOARD)["Image11"]),
                            ("back1", dict(CROSS_BOARD)["back1"]), ("uloz", dict(CZECH_MENU)["uloz"])]:
            tip_shows_whole(checks, run, name, point)
        # A click on the tip's place reaches the control below it: the tip takes no input.
        box = tip_shows_whole(checks, run, "menub", dict(CROSS_BOARD)["menub"])
        if box:
            spot = (box[0] + 3 - run.origin[0], box[1] + 3 - run.origin[1])
            run.click(spot)
            pressed = f"press button 1 at {spot[0]},{spot[1]} on "
            checks.check("a click on the tip goes to the game below it",
                         wait_for(lambda: pressed in run.stderr(), timeout=3), run.stderr()[-300:])


if __name__ == "__main__":
    sys.exit(main([every_hint, at_the_screens_edges, with_openbox], tools=("openbox", "xprop")))
