#!/usr/bin/python3
"""End to end: the window's frames, with and without the X server's shared memory.

The game draws its frames into memory it shares with the X server (MIT-SHM),
a band at a time, and where the server shares none (one on another machine, or
Xvfb -extension MIT-SHM) into SDL's surface of the window. At factors 1 and 2
both ways show the same pixels, frame after frame: the welcome screen, the
Cross board after a click on its icon, a peg chosen, the menu open, and the
window again after another window covered it. The frame trace tells which
way each frame went: with shared memory the first frame (all of the window)
in one pixmap and the frames after the clicks in bands, without it every
frame through SDL's surface.
"""
import re
import subprocess
import sys

from PIL import ImageChops

from e2e_support import CROSS_ICON, MENU_BUTTON, Run, centre, cross_hole, main, wait_for


def settled(run):
    """The window's picture once two shots 0.3 s apart agree."""
    last = [run.shot()]

    def still():
        now = run.shot()
        same = ImageChops.difference(now, last[0]).getbbox() is None
        last[0] = now
        return same
    wait_for(still, timeout=10, step=0.3)
    return last[0]


def frames(scale, xvfb):
    """What the window shows after each step, with the X server's options
    `xvfb`, and the ways the frames went, in turn."""
    shots = []
    screen = (1024, 768) if scale == 1 else (2560, 1600)
    with Run(env={"TIBERLUND_TRACE_FRAMES": "1"}, scale=scale, screen=screen, xvfb=xvfb) as run:
        shots.append(settled(run))
        for point in (CROSS_ICON, centre(cross_hole(15)), MENU_BUTTON):
            run.click(point, settle=0.3)
            shots.append(settled(run))
        # Covered whole by a window of the same size, then shown again.
        x, y = run.origin
        w, h = run.geometry()[2:]
        cover = run.spawn(["xmessage", "-geometry", f"{w}x{h}+{x}+{y}", "cover"],
                          stderr=subprocess.DEVNULL)
        wait_for(lambda: ImageChops.difference(run.shot(), shots[-1]).getbbox() is not None,
                 timeout=5, step=0.1)
        cover.terminate()
        cover.wait(timeout=5)
        shots.append(settled(run))
        paths = re.findall(r"^tiberlund-trace canvas:(\S+)", run.stderr(), re.M)
    return shots, paths


STEPS = ["welcome", "the Cross", "a peg chosen", "the menu open", "covered and shown again"]


def both_ways_alike(checks):
    for scale in (1, 2):
        shared, shared_paths = frames(scale, ())
        own, own_paths = frames(scale, ("-extension", "MIT-SHM"))
        checks.check(f"{scale}x, shared memory: the first frame in one pixmap, later ones in bands",
                     shared_paths[:1] == ["shm-pixmap"] and "shm-bands" in shared_paths
                     and set(shared_paths) <= {"shm-pixmap", "shm-bands"}, f"{shared_paths}")
        checks.check(f"{scale}x, no shared memory: every frame through SDL's surface",
                     own_paths and set(own_paths) == {"sdl-surface"}, f"{own_paths}")
        for step, a, b in zip(STEPS, shared, own):
            box = ImageChops.difference(a, b).getbbox()
            checks.check(f"{scale}x, {step}: the same pixels without shared memory", box is None,
                         f"they differ in {box}")
        for i in range(1, 4):
            checks.check(f"{scale}x, {STEPS[i]}: the window changed",
                         ImageChops.difference(shared[i], shared[i - 1]).getbbox() is not None)
        checks.check(f"{scale}x: shown again as it was before it was covered",
                     ImageChops.difference(shared[4], shared[3]).getbbox() is None)


if __name__ == "__main__":
    sys.exit(main([both_ways_alike], tools=("xmessage",)))
