#!/usr/bin/python3
"""End to end: the real game at factors 2 and 3 under Xvfb, on a 3840 x 2160 screen.

At each factor, against the same run at factor 1: the window is 592 x 460 times
the factor and centred; the X server's shape of the window is the 1x shape with
every rectangle scaled; clicks on the first or the last device pixel of a window
pixel's block reach the same controls (the Cross icon, a peg, the skin just left
of a hole, the hole, menu entries, the best-score panel's send area and an edit
box); a tooltip is about the factor times as large (its text is measured at
the factor's size) and the factor times as far from the pointer; a drag moves the window by exactly
the device pixels the mouse moved. The factor comes from GDK_SCALE or, without
it, from the X server's Xft.dpi, and steps down on a screen too small for it. At
2x a Cross jump by real clicks shows on the screen in the 2x pictures, and the
score it made is stored in the score file.
"""
import re
import subprocess
import sys
import time

from e2e_support import (CROSS_ICON, SAVE_OK, SAVE_SCORE, Run, centre, cross_hole, main,
                         menu_entry, picture, shape_rectangles, wait_for)

SCREEN = (3840, 2160)
WIN_W, WIN_H = 592, 460
TRACE = {"TIBERLUND_TRACE_FRAMES": "1"}
SKIN_POINT = (572, 200)  # the skin's right rim, clear of every control
COUNTER_ICON = (480 + 18, 211 + 18)  # Image11, hint "Zbývá / left"

# (window point, which device pixel of its block, the control the press reaches)
CLICKS = [
    (CROSS_ICON, "last", "Cross"),
    (centre(cross_hole(15)), "first", "small15"),
    ((183, 238), "last", "CoolForm1"),  # the skin between holes 16 and 17
    ((184, 238), "first", "button17"),  # the first column of hole 17: the jump
    (menu_entry("first"), "last", "novahra"),
    (menu_entry("scores"), "first", "hiskore"),
    ((88 + 72 + 84, 112 + 144 + 20), "last", "Image21"),  # opens the sending form
    ((88 + 96 + 55, 312 + 3 + 8), "first", "name"),  # the nickname's edit box
]
PRESS = re.compile(r"tiberlund-trace press button 1 at (-?\d+),(-?\d+) on (\S+)")
TIP = re.compile(r"tiberlund-trace tip at (-?\d+),(-?\d+) size (\d+)x(\d+)")


def presses(run):
    return [(int(x), int(y), name) for x, y, name in PRESS.findall(run.stderr())]


def what_a_run_shows(run):
    """The window's place and size, its shapes, the controls the clicks reached,
    a tooltip's size and how far a drag moved it."""
    seen = {"geometry": run.geometry(),
            "bounding": sorted(shape_rectangles(run.display, run.wid, 0)),
            "input": sorted(shape_rectangles(run.display, run.wid, 2))}
    k = run.scale
    for point, where, _ in CLICKS:
        run.click(point, settle=0.3, within=(0, 0) if where == "first" else (k - 1, k - 1))
    wait_for(lambda: len(presses(run)) >= len(CLICKS), timeout=5)
    seen["presses"] = presses(run)
    px, py = run.origin[0] + COUNTER_ICON[0] * k, run.origin[1] + COUNTER_ICON[1] * k
    run.xdotool("mousemove", str(px), str(py))
    tip = wait_for(lambda: TIP.findall(run.stderr()), timeout=5)
    if tip:  # (its place from the pointer, its size)
        x, y, w, h = map(int, tip[-1])
        seen["tip"] = (x - px, y - py, w, h)
    else:
        seen["tip"] = None
    # A drag on the skin by device pixels that are no multiple of the factor.
    x0, y0, _, _ = run.geometry()
    sx, sy = x0 + SKIN_POINT[0] * k, y0 + SKIN_POINT[1] * k
    run.xdotool("mousemove", "--sync", str(sx), str(sy), "mousedown", "1")
    for i in range(1, 6):
        run.xdotool("mousemove", "--sync", str(sx - 61 * i // 5), str(sy - 37 * i // 5))
        time.sleep(0.03)
    run.xdotool("mouseup", "1")
    wait_for(lambda: run.geometry()[:2] != (x0, y0), timeout=5)
    time.sleep(0.2)
    x1, y1, _, _ = run.geometry()
    seen["drag"] = (x1 - x0, y1 - y0)
    return seen


def scaled(rects, k):
    return sorted((x * k, y * k, w * k, h * k) for x, y, w, h in rects)


def window_at_each_factor(checks):
    with Run(env=TRACE, screen=SCREEN) as run:
        one = what_a_run_shows(run)
    checks.check("at 1x the clicks reach the controls of the layout",
                 [p[2] for p in one["presses"]] == [c[2] for c in CLICKS], one["presses"])
    for k in (2, 3):
        with Run(env=TRACE, scale=k, screen=SCREEN) as run:
            seen = what_a_run_shows(run)
        w, h = WIN_W * k, WIN_H * k
        checks.check(f"at {k}x the window is {w} x {h}, centred on the screen",
                     seen["geometry"] == ((SCREEN[0] - w) // 2, (SCREEN[1] - h) // 2, w, h),
                     seen["geometry"])
        for kind in ("bounding", "input"):
            checks.check(f"at {k}x the {kind} shape is the 1x shape scaled",
                         seen[kind] == scaled(one[kind], k) and len(seen[kind]) > 10,
                         f"{len(seen[kind])} rectangles against {len(one[kind])}")
        checks.check(f"at {k}x clicks on either end of a block reach the same controls at the "
                     "same window pixels as at 1x", seen["presses"] == one["presses"],
                     f"{seen['presses']} against {one['presses']}")
        # Its text is measured at the factor's size, so it is about k times as
        # large, in whole blocks, and k times as far below the pointer.
        tip, tip1 = seen["tip"], one["tip"]
        ok = tip and tip1 and tip[:2] == (tip1[0] * k, tip1[1] * k) and all(
            v % k == 0 and abs(v // k - v1) <= max(2, v1 // 10) for v, v1 in zip(tip[2:], tip1[2:]))
        checks.check(f"at {k}x the tooltip is about {k} times as large and as far from the pointer",
                     ok, f"{tip} against {tip1}")
        checks.check(f"at {k}x a drag moves the window by the mouse's device pixels",
                     seen["drag"] == (-61, -37), seen["drag"])
    checks.check("at 1x a drag moves the window by the mouse's pixels", one["drag"] == (-61, -37),
                 one["drag"])


def xft_dpi(value):
    """Sets the X server's Xft.dpi resource, as a desktop's settings do."""
    def merge(run):
        r = subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi:\t{value}\n", env=run.env,
                           text=True, capture_output=True, timeout=30)
        if r.returncode != 0:
            raise RuntimeError(f"xrdb failed: {r.stderr}")
    return merge


def factor_from_the_desktop(checks):
    # (GDK_SCALE or None for unset, Xft.dpi or None, screen, the factor)
    cases = [(None, 192, SCREEN, 2), ("1", 192, SCREEN, 1), ("3", None, (1920, 1080), 2),
             (None, 288, SCREEN, 3)]
    for gdk, dpi, screen, want in cases:
        what = f"GDK_SCALE {gdk or 'unset'}, Xft.dpi {dpi or 'unset'}, a {screen[0]} x {screen[1]} screen"
        try:
            run = Run(env={"GDK_SCALE": gdk}, scale=want, screen=screen)
            if dpi:
                run.prepare_x = xft_dpi(dpi)
            with run:  # it checks the window's size as it starts
                shows = run.wait_shows("welcome", (27, 23), box=(20, 20, 460, 120))
            checks.check(f"{what}: the window opens at factor {want}, its pictures drawn for it",
                         shows >= 0.98, f"{shows:.2f} of the welcome picture")
        except RuntimeError as exc:
            checks.check(f"{what}: the window opens at factor {want}", False, str(exc))


def cross_jump_at_2x(checks):
    with Run(scale=2, screen=SCREEN) as run:
        run.click(CROSS_ICON)
        gone = run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        checks.check("at 2x a click on the Cross icon takes the welcome panel away", gone <= 0.3,
                     f"{gone:.2f} of it still shows")
        run.click(centre(cross_hole(5)))
        run.click(centre(cross_hole(17)), within=(1, 1))
        filled = run.wait_shows("cross_peg", cross_hole(17), timeout=3)
        shot = run.shot()
        checks.check("the jumped peg shows on hole 17 in the 2x picture", filled >= 0.97,
                     f"{filled:.2f}")
        for n in (5, 10):
            hole = run._match(shot, cross_hole(n), picture("cross_hole", 2), None, ())
            checks.check(f"hole {n} shows empty in the 2x picture", hole >= 0.97, f"{hole:.2f}")
        run.click(SAVE_SCORE)
        run.wait_shows("save_ok", (88 + 209, 112 + 80))
        run.click(SAVE_OK)
        ok = wait_for(lambda: run.read("data/score.dat") == b"0\r\n50\r\n", timeout=5)
        checks.check("the jump's 50 points are stored as the Cross line of the score file", ok,
                     repr(run.read("data/score.dat")))


if __name__ == "__main__":
    sys.exit(main([window_at_each_factor, factor_from_the_desktop, cross_jump_at_2x],
                  tools=("xrdb",)))
