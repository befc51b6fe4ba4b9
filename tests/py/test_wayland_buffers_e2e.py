#!/usr/bin/python3
"""End to end: the native Wayland window's buffers in a headless sway.

The start shows one frame, in one buffer of memory shared with the compositor:
the frames after it that change nothing take no buffer. sway keeps the buffer
it shows until another comes, so the first click's frame is drawn into a
second one, and from then on the two take turns, each brought up to date
from the other: the Cross, then the Triangle, then its first jump show whole.
"""
import sys
import time

from e2e_support import CROSS_ICON, centre, cross_hole, triangle_hole
from wayland_support import Compositor, Game, main

# The TRIANGLE word above a board: starts the Triangle.
TRIANGLE_WORD = (70, 34)


def buffers(game):
    """The window's frame buffers the process has mapped."""
    with open(f"/proc/{game.game.pid}/maps") as f:
        return sum("memfd:tiberlund-frame" in line for line in f)


def take_turns(checks):
    with Compositor(size=(1280, 1024)) as wl, Game(wl) as game:
        time.sleep(1.0)  # the start's events (shown, focus, the output entered) are handled
        checks.check("after the start the window holds one buffer", buffers(game) == 1,
                     f"{buffers(game)} buffers")
        game.click(CROSS_ICON)
        cross = game.wait_shows("cross_peg", cross_hole(1))
        checks.check("the click's frame shows the Cross", cross >= 0.98,
                     f"{cross:.2f} of a peg")
        game.click(TRIANGLE_WORD)
        triangle = game.wait_shows("tri_peg", triangle_hole(11))
        game.click(centre(triangle_hole(12)))
        game.click(centre(triangle_hole(5)))  # over 8
        wl.park()  # the pointer off the board
        landed = game.wait_shows("tri_peg", triangle_hole(5))
        left = max(game.wait_gone("tri_peg", triangle_hole(n), share=0.3) for n in (8, 12))
        checks.check("frames drawn in turns show the Triangle and then its first jump whole",
                     triangle >= 0.98 and landed >= 0.98 and left <= 0.3,
                     f"triangle {triangle:.2f}, peg landed {landed:.2f}, jumped left {left:.2f}")
        checks.check("the frames take turns in two buffers", buffers(game) == 2,
                     f"{buffers(game)} buffers")


if __name__ == "__main__":
    sys.exit(main([take_turns]))
