#!/usr/bin/python3
"""End to end: the game on X11 through sway's Xwayland, in a headless sway.

sway draws an X window whole, whatever its shape; its Xwayland window manager
owns the _NET_WM_CM_S0 selection, as a compositing manager does, so the game's
window takes a 32-bit visual with alpha 0 outside the skin. grim's
screenshots show the output's own colour at the skin's corners, the welcome
picture inside it, and, after a click on the Cross icon has redrawn parts of
the window, the corners see-through still: at factor 1, and at factor 2 (the
game drawn at 2 on an output of scale 1). The same under weston's Xwayland,
whose window manager owns the selection too, where the output's colour shows
at the corners through the shadow weston draws around an X window. weston's
headless backend offers no seat, which SDL's Wayland driver cannot start
without: there the game's own choice is weston's Xwayland, and with no X
display it says why and ends.
"""
import subprocess
import sys

import e2e_support
from e2e_support import CROSS_ICON, WIN_H, WIN_W, wait_for
from wayland_support import BACKGROUND, THROUGH_XWAYLAND, Compositor, Game, Weston, main

# Window pixels outside the skin: its four corners and the top rim left of the title's tab.
OUTSIDE = [(0, 0), (WIN_W - 1, 0), (0, WIN_H - 1), (WIN_W - 1, WIN_H - 1), (100, 2)]


def not_see_through(shot, scale):
    """The points of OUTSIDE where the shot shows other than the output's colour."""
    return [p for p in OUTSIDE
            if any(shot.getpixel((p[0] * scale + dx, p[1] * scale + dy)) != BACKGROUND
                   for dx in range(scale) for dy in range(scale))]


def corners_see_through(checks):
    for scale in (1, 2):
        size = (1024, 768) if scale == 1 else (2560, 1600)
        env = {**THROUGH_XWAYLAND, "GDK_SCALE": str(scale), "TIBERLUND_TRACE_FRAMES": "1"}
        with Compositor(size=size, xwayland=True) as wl, Game(wl, env=env, scale=scale) as game:
            checks.check(f"{scale}x: the window is an X window of its factor's size",
                         game.node.get("shell") == "xwayland"
                         and game.size == (WIN_W * scale, WIN_H * scale),
                         f"{game.node.get('shell')}, {game.size}")
            checks.check(f"{scale}x: the game took the visual with alpha",
                         "tiberlund-trace visual:alpha " in game.stderr())
            shown = game.wait_shows("welcome", (27, 23), box=(20, 20, 460, 120))
            checks.check(f"{scale}x: the welcome picture shows inside the skin", shown >= 0.98,
                         f"{shown:.2f}")
            wrong = not_see_through(game.shot(), scale)
            checks.check(f"{scale}x: the output's colour shows outside the skin", not wrong,
                         f"not at {wrong}")
            game.click(CROSS_ICON)
            wait_for(lambda: game.stderr().count("canvas:shm-bands") > 0, timeout=5)
            shot = game.shot()
            checks.check(f"{scale}x: the Cross shows after the click",
                         not game.shows("welcome", (27, 23), box=(20, 20, 460, 120), shot=shot))
            wrong = not_see_through(shot, scale)
            checks.check(f"{scale}x: outside the skin still see-through after the click",
                         not wrong, f"not at {wrong}")


def shaded_background(colour):
    """Whether a colour is the output's, darkened at most by half (a shadow)."""
    k = colour[2] / BACKGROUND[2]
    return 0.5 <= k <= 1.0 and all(abs(c - k * b) <= 4 for c, b in zip(colour, BACKGROUND))


def corners_see_through_on_weston(checks):
    env = {**THROUGH_XWAYLAND, "TIBERLUND_TRACE_FRAMES": "1"}
    with Weston() as wl, Game(wl, env=env, scale=1) as game:
        checks.check("weston: the game took the visual with alpha",
                     "tiberlund-trace visual:alpha " in game.stderr())
        shot = game.shot()
        checks.check("weston: the welcome picture shows inside the skin",
                     game.shows("welcome", (27, 23), box=(20, 20, 460, 120), shot=shot))
        wrong = [(p, shot.getpixel(p)) for p in OUTSIDE if not shaded_background(shot.getpixel(p))]
        checks.check("weston: the output's colour shows outside the skin", not wrong,
                     f"not at {wrong}")


def no_seat_on_weston(checks):
    """weston's headless backend offers no seat, without which SDL's Wayland
    driver cannot start: the game chooses weston's Xwayland instead, and with
    no X display it says why and ends."""
    with Weston() as wl:
        with Game(wl, env={"TIBERLUND_TRACE_FRAMES": "1"}, scale=1) as game:
            checks.check("weston, no seat: the game runs on X11 through its Xwayland",
                         game.shows("welcome", (27, 23), box=(20, 20, 460, 120))
                         and "canvas:wl_shm" not in game.stderr(), game.stderr()[-300:])
        env = wl.env({"SDL_AUDIODRIVER": "dummy", "DISPLAY": None})
        r = subprocess.run([e2e_support.BINARY], env=env, capture_output=True, text=True,
                           timeout=30, cwd=e2e_support.SOURCE)
        checks.check("weston, no seat, no X display: the game says why and ends",
                     r.returncode == 1 and "offers no seat" in r.stderr,
                     f"code {r.returncode}, {r.stderr.strip()[-200:]}")


if __name__ == "__main__":
    sys.exit(main([corners_see_through, corners_see_through_on_weston, no_seat_on_weston],
                  tools=("Xwayland", "xprop", "xwininfo", "weston", "weston-screenshooter")))
