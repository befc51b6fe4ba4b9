#!/usr/bin/python3
"""End to end: the hint and the notes in the real game under Xvfb.

On the Cross, H chooses a peg (its white mark shows) and the orange ring shows
on the hole it jumps to; a click there makes the jump. A right click on the
board does the same. On the Triangle, a dead end brings the note beside the
counters, which is gone again after three seconds; H there brings the note
that no win is left.
"""
import sys
import time

from e2e_support import (CROSS_ICON, TRIANGLE_ICON, Run, centre, cross_hole, main, match, picture,
                         same_share, wait_for)

RING = (255, 154, 46)  # the ring's orange
NOTE_FACE = (255, 255, 225)  # the tooltips' pale yellow
NOTE_BAND = (376, 336, 184, 26)  # x, y, w, h: where the notes lie in the window
# A dead end on the Triangle: ten pegs left and no jump.
TRIANGLE_DEAD_END = [(12, 5), (3, 8), (14, 5), (8, 3)]


def triangle_hole(n):
    """(left, top) of Triangle hole n in the window (the panel lies at 40, 55)."""
    row = 1
    while n > row:
        n -= row
        row += 1
    return (40 + 158 - 30 * (row - 1) + 60 * (n - 1), 55 + 40 + 48 * (row - 1))


def ring_around(shot, place):
    """How many of the ring's four outer points around a hole are orange."""
    x, y = place
    points = [(x + 22, y + 3), (x + 22, y + 40), (x + 3, y + 22), (x + 40, y + 22)]
    px = shot.load()
    return sum(all(abs(a - b) <= 40 for a, b in zip(px[p], RING)) for p in points)


def cross_holes_where(shot, test):
    return [n for n in range(1, 34) if test(shot, cross_hole(n))]


def marked(shot, place):
    return match(shot, place, picture("cross_mark"), step=1) > 0.97


def has_peg(shot, place):
    return match(shot, place, picture("cross_peg"), step=1) > 0.97


def empty(shot, place):
    return not has_peg(shot, place) and match(shot, place, picture("cross_hole"), step=1) > 0.97


def note_box(shot):
    """(left, right) of the note's pale face in its band, or None."""
    x0, y0, w, h = NOTE_BAND
    px = shot.load()
    xs = [x for y in range(y0, y0 + h) for x in range(x0, x0 + w) if px[x, y] == NOTE_FACE]
    return (min(xs), max(xs)) if len(xs) > 200 else None


def hinted(run):
    """Waits for the hint: (marked hole, ring hole, screenshot), or Nones."""
    last = [None, None, None]

    def seen():
        shot = run.shot()
        marks = cross_holes_where(shot, marked)
        rings = cross_holes_where(shot, lambda s, p: ring_around(s, p) == 4)
        last[:] = [marks[0] if len(marks) == 1 else None, rings[0] if len(rings) == 1 else None,
                   shot]
        return last[0] and last[1]
    wait_for(seen, timeout=30, step=0.1)
    return last


def two_apart(a, b):
    (ax, ay), (bx, by) = cross_hole(a), cross_hole(b)
    return (ax == bx and abs(ay - by) == 96) or (ay == by and abs(ax - bx) == 96)


def hint_then_jump(checks, run, how):
    chosen, target, shot = hinted(run)
    checks.check(f"{how} chooses a peg: its mark shows", chosen is not None,
                 "no single marked peg")
    checks.check(f"{how} shows the ring on the hole it jumps to",
                 target is not None and chosen is not None and two_apart(chosen, target)
                 and empty(shot, cross_hole(target)), f"marked {chosen}, ring on {target}")
    if not chosen or not target:
        return
    run.click(centre(cross_hole(target)))
    ok = wait_for(lambda: (lambda s: has_peg(s, cross_hole(target))
                           and empty(s, cross_hole(chosen)))(run.shot()), timeout=5)
    checks.check(f"after {how}, a click on the ring's hole jumps there", ok)


def hints_on_the_cross(checks):
    with Run() as run:
        run.click(CROSS_ICON)
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("h")
        hint_then_jump(checks, run, "H")
        # The right button on the field between two holes of the board.
        x, y = run.origin[0] + 86, run.origin[1] + 190
        run.xdotool("mousemove", "--sync", str(x), str(y), "click", "3")
        run.pointer = (x, y)
        hint_then_jump(checks, run, "a right click on the board")


def notes_on_the_triangle(checks):
    with Run() as run:
        run.click(TRIANGLE_ICON)
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        for i, (start, end) in enumerate(TRIANGLE_DEAD_END):
            if i == len(TRIANGLE_DEAD_END) - 1:
                before = run.shot()
                checks.check("no note after ordinary jumps", note_box(before) is None)
            run.click(centre(triangle_hole(start)))
            run.click(centre(triangle_hole(end)), settle=0)
        jumped = time.monotonic()
        box = wait_for(lambda: note_box(run.shot()), timeout=3, step=0.05)
        checks.check("a dead end brings the note beside the counters", box is not None)
        time.sleep(max(0.0, jumped + 2.0 - time.monotonic()))
        checks.check("the note still shows two seconds later", note_box(run.shot()) is not None)
        gone = wait_for(lambda: note_box(run.shot()) is None, timeout=4, step=0.05)
        after = time.monotonic() - jumped
        shot = run.shot()
        checks.check("and is gone after three seconds", gone and after >= 2.5,
                     f"gone {gone} after {after:.1f} s")
        share = same_share(before, shot, NOTE_BAND, step=1)
        checks.check("where it showed the window looks as before", share >= 0.99, f"{share:.3f}")

        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("h")
        no_win = wait_for(lambda: note_box(run.shot()), timeout=30, step=0.1)
        checks.check("H at a dead end brings the note that no win is left, a longer text",
                     no_win is not None and box is not None
                     and no_win[1] - no_win[0] > box[1] - box[0], f"{no_win} against {box}")


if __name__ == "__main__":
    sys.exit(main([hints_on_the_cross, notes_on_the_triangle]))
