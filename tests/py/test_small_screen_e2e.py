#!/usr/bin/python3
"""End to end: the game on screens smaller than its window, under Xvfb.

On a 320 x 240 screen the window's upper-left corner is the screen's, with the
frame and the board choice on the screen, and a click there chooses a board;
on a screen wide enough but too low it is centred across and at the top.
"""
import sys

from e2e_support import TRIANGLE_ICON, Run, main

WIN = (592, 460)


def small_screen(checks):
    with Run(screen=(320, 240)) as run:
        seen = run.geometry()
        checks.check("on a 320 x 240 screen the window's upper-left corner is the screen's",
                     seen == (0, 0, *WIN), seen)
        # Only the part of the window on the screen is looked at.
        box = (0, 0, 320 - 27, 240 - 23)
        shows = run.wait_shows("welcome", (27, 23), box=box)
        checks.check("the welcome panel shows there", shows >= 0.98, f"{shows:.2f}")
        run.click(TRIANGLE_ICON)
        gone = run.wait_gone("welcome", (27, 23), box=box, share=0.3)
        checks.check("a click on the Triangle icon there chooses the board", gone <= 0.3,
                     f"{gone:.2f} of the welcome picture still shows")


def low_screen(checks):
    with Run(screen=(1024, 300)) as run:
        seen = run.geometry()
        checks.check("on a 1024 x 300 screen the window is centred across and at the top",
                     seen == ((1024 - WIN[0]) // 2, 0, *WIN), seen)


if __name__ == "__main__":
    sys.exit(main([small_screen, low_screen]))
