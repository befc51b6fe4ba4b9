#!/usr/bin/python3
"""End to end: dragging pegs onto their holes in the real game under Xvfb.

xdotool presses the left button on a peg, moves the pointer there in steps
and lets go over a hole. In mid-drag the peg's picture shows under the
pointer, where it was taken, while the peg still stands on its hole. On the
Cross a drop on a hole one place away and a drop on the skin change nothing;
the drop two places away makes the jump, and the score panel stores its 50
points in the score file. On the Triangle the opening jump is made by a drag.
At 2x the Cross jump is made the same way, in device pixels.
"""
import sys
import time

from e2e_support import (CROSS_ICON, SAVE_OK, SAVE_SCORE, TRIANGLE_ICON, Run, centre, cross_hole,
                         main, picture, wait_for)

SCREEN_2X = (3840, 2160)
TRIANGLE = (40, 55)  # the panel level1


def tri(place):
    return (TRIANGLE[0] + place[0], TRIANGLE[1] + place[1])


SMALLB11 = tri((98, 232))  # on the bottom row
SMALLB7 = tri((128, 184))  # the peg it jumps over
BUTTONB5 = tri((158, 136))  # empty at the start


def on_screen(run, point):
    k = run.scale
    return (run.origin[0] + point[0] * k, run.origin[1] + point[1] * k)


def move(run, point):
    x, y = on_screen(run, point)
    run.xdotool("mousemove", "--sync", str(x), str(y))
    run.pointer = (x, y)
    time.sleep(0.02)


def steps(a, b, n):
    return [(a[0] + (b[0] - a[0]) * i // n, a[1] + (b[1] - a[1]) * i // n) for i in range(1, n + 1)]


def drag(run, start, end, via=None, halfway=None):
    """A press at window point `start`, the pointer moved in steps (through
    `via`) and let go at `end`. `halfway(run)` runs at `via` with the button
    still held."""
    x, y = on_screen(run, start)
    run.xdotool("mousemove", "--sync", str(x), str(y), "mousedown", "1")
    run.pointer = (x, y)
    time.sleep(0.05)
    legs = [(start, via), (via, end)] if via else [(start, end)]
    for i, (a, b) in enumerate(legs):
        for p in steps(a, b, 6):
            move(run, p)
        if i == 0 and via and halfway:
            halfway(run)
    run.xdotool("mouseup", "1")
    time.sleep(0.2)


def looks(run, shot, place, name):
    return run._match(shot, place, picture(name, run.scale), None, ())


def empty_and_filled(checks, run, peg, hole, empty, filled, when):
    shot = run.shot()
    for place in empty:
        p, h = looks(run, shot, place, peg), looks(run, shot, place, hole)
        checks.check(f"{when}: the hole at {place} is empty", p < 0.6 and h > 0.97,
                     f"peg {p:.2f}, hole {h:.2f}")
    for place in filled:
        p = looks(run, shot, place, peg)
        checks.check(f"{when}: the hole at {place} holds a peg", p > 0.97, f"peg {p:.2f}")


def picture_under_pointer(checks, peg, start, via, stays):
    """A check, in mid-drag, that the peg's picture lies under the pointer as
    it was taken, and that the peg still stands on its hole."""
    def halfway(run):
        at = (stays[0] + via[0] - start[0], stays[1] + via[1] - start[1])
        seen = run.wait_shows(peg, at, timeout=3)
        checks.check(f"at {run.scale}x in mid-drag the {peg} picture is under the pointer at {via}",
                     seen >= 0.97, f"{seen:.2f} of it at {at}")
        still = looks(run, run.shot(), stays, peg)
        checks.check(f"at {run.scale}x in mid-drag the peg still stands on its hole", still >= 0.97,
                     f"{still:.2f}")
    return halfway


def store_score(checks, run, expected):
    run.click(SAVE_SCORE)
    run.wait_shows("save_ok", (88 + 209, 112 + 80))
    run.click(SAVE_OK)
    ok = wait_for(lambda: run.read("data/score.dat") == expected, timeout=5)
    checks.check(f"at {run.scale}x the dragged jump's points are stored in the score file", ok,
                 repr(run.read("data/score.dat")))


def cross_jump(checks, run):
    """Hole 15's peg dragged over hole 16 into the centre, hole 17."""
    h15, h16, h17 = cross_hole(15), cross_hole(16), cross_hole(17)
    via = (centre(h16)[0], centre(h16)[1] - 40)
    drag(run, centre(h15), centre(h17), via=via,
         halfway=picture_under_pointer(checks, "cross_peg", centre(h15), via, h15))
    run.wait_shows("cross_peg", h17, timeout=3)
    empty_and_filled(checks, run, "cross_peg", "cross_hole", [h15, h16], [h17],
                     f"at {run.scale}x after the drop into the centre")


def cross_drags(checks):
    with Run() as run:
        run.click(CROSS_ICON)
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        before = run.shot()
        # One place away, then onto the skin: no jump, nothing left behind.
        drag(run, centre(cross_hole(16)), centre(cross_hole(17)))
        drag(run, centre(cross_hole(16)), (300, 431))
        run.xdotool("mousemove", "--sync", "4", "4")
        time.sleep(0.3)
        same = run.wait_like(before, (30, 60, 360, 360), share=0.999)
        checks.check("a drop one place away and a drop on the skin change nothing on the board",
                     same >= 0.999, f"{same:.3f} alike")
        cross_jump(checks, run)
        store_score(checks, run, b"0\r\n50\r\n")
        checks.check("the game still runs", run.game.poll() is None, run.stderr())


def triangle_drag(checks):
    with Run() as run:
        run.click(TRIANGLE_ICON)
        run.wait_shows("tri_peg", SMALLB11)
        via = (centre(SMALLB11)[0] - 50, centre(SMALLB11)[1] - 60)
        drag(run, centre(SMALLB11), centre(BUTTONB5), via=via,
             halfway=picture_under_pointer(checks, "tri_peg", centre(SMALLB11), via, SMALLB11))
        run.wait_shows("tri_peg", BUTTONB5, timeout=3)
        empty_and_filled(checks, run, "tri_peg", "tri_hole", [SMALLB11, SMALLB7], [BUTTONB5],
                         "after the Triangle's opening drag")


def cross_drag_at_2x(checks):
    with Run(scale=2, screen=SCREEN_2X) as run:
        run.click(CROSS_ICON)
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        cross_jump(checks, run)
        store_score(checks, run, b"0\r\n50\r\n")


def chosen_peg_drag(checks):
    """A chosen peg (its white mark on it) dragged into the centre: in
    mid-drag it shows once, under the pointer with its mark, and its hole is
    empty; the drop is the jump."""
    with Run() as run:
        run.click(CROSS_ICON)
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        h5, h10, h17 = cross_hole(5), cross_hole(10), cross_hole(17)
        run.click(centre(h5))
        run.wait_shows("cross_mark", h5, timeout=3)
        via = (centre(h10)[0] + 40, centre(h10)[1])

        def halfway(run):
            at = (h5[0] + via[0] - centre(h5)[0], h5[1] + via[1] - centre(h5)[1])
            seen = run.wait_shows("cross_mark", at, timeout=3)
            checks.check("in mid-drag the chosen peg's white picture is under the pointer",
                         seen >= 0.97, f"{seen:.2f} at {at}")
            shot = run.shot()
            mark, peg, hole = (looks(run, shot, h5, n) for n in ("cross_mark", "cross_peg",
                                                                   "cross_hole"))
            checks.check("in mid-drag the chosen peg shows once: its hole is empty",
                         mark < 0.6 and peg < 0.6 and hole > 0.97,
                         f"mark {mark:.2f}, peg {peg:.2f}, hole {hole:.2f}")
        drag(run, centre(h5), centre(h17), via=via, halfway=halfway)
        run.wait_shows("cross_peg", h17, timeout=3)
        empty_and_filled(checks, run, "cross_peg", "cross_hole", [h5, h10], [h17],
                         "after the chosen peg's drop into the centre")


if __name__ == "__main__":
    sys.exit(main([cross_drags, triangle_drag, cross_drag_at_2x, chosen_peg_drag]))
