#!/usr/bin/python3
"""End to end: playing both boards in the real game under Xvfb.

The Cross: three jumps, the score panel from the save-score button, the store
button, and the score file holds the new Cross line. The Triangle: its opening
jump and the move back, seen on the screen; and a whole Triangle game won: the
score panel opens by itself and stores the beaten best score.
"""
import sys

from e2e_support import (CROSS_ICON, SAVE_OK, SAVE_SCORE, TRIANGLE_ICON, Run, centre, cross_hole,
                         main, match, picture, triangle_hole, wait_for)

# Three Cross jumps (from hole, to hole) and the holes they leave empty.
CROSS_JUMPS = [(5, 17), (8, 10), (11, 9)]
CROSS_EMPTY = [5, 8, 10, 11]
CROSS_FILLED = [9, 17, 1, 16]

TRIANGLE = (40, 55)  # the panel level1


def tri(place):
    return (TRIANGLE[0] + place[0], TRIANGLE[1] + place[1])


SMALLB11 = tri((98, 232))  # a peg of the bottom row
SMALLB7 = tri((128, 184))  # the peg it jumps over
BUTTONB5 = tri((158, 136))  # the hole empty at the start
BACK = (40 + 21, 367 + 20)


def score_file_becomes(run, expected, timeout=5):
    """Waits until data/score.dat holds `expected`: (whether it did, what it holds)."""
    ok = wait_for(lambda: run.read("data/score.dat") == expected, timeout=timeout)
    return bool(ok), run.read("data/score.dat")


def peg_and_hole(shot, place, peg, hole):
    """(share of the peg picture, share of the hole picture) seen at a place."""
    return (match(shot, place, picture(peg), step=1), match(shot, place, picture(hole), step=1))


def cross_game_and_save(checks):
    with Run() as run:
        run.click(CROSS_ICON)
        gone = run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        checks.check("a click on the Cross icon takes the welcome panel away", gone <= 0.3,
                     f"{gone:.2f} of the welcome picture still shows")

        for start, end in CROSS_JUMPS:
            run.click(centre(cross_hole(start)))
            run.click(centre(cross_hole(end)))
        run.wait_shows("cross_peg", cross_hole(9), timeout=3)
        shot = run.shot()
        for n in CROSS_EMPTY:
            peg, hole = peg_and_hole(shot, cross_hole(n), "cross_peg", "cross_hole")
            checks.check(f"after the jumps hole {n} is empty", peg < 0.6 and hole > 0.97,
                         f"peg {peg:.2f}, hole {hole:.2f}")
        for n in CROSS_FILLED:
            peg, _ = peg_and_hole(shot, cross_hole(n), "cross_peg", "cross_hole")
            checks.check(f"after the jumps hole {n} holds a peg", peg > 0.97, f"peg {peg:.2f}")

        run.click(SAVE_SCORE)
        seen = run.wait_shows("score_panel", (88, 112), box=(0, 0, 200, 30))
        checks.check("the save-score button opens the score panel", seen >= 0.98,
                     f"{seen:.2f} of its picture")
        seen = run.wait_shows("save_ok", (88 + 209, 112 + 80))
        checks.check("the store button shows, the score beats the stored 0", seen >= 0.98,
                     f"{seen:.2f} of its picture")
        checks.check("nothing is written before the store button",
                     run.read("data/score.dat") == b"0\r\n0\r\n", repr(run.read("data/score.dat")))

        run.click(SAVE_OK)
        ok, written = score_file_becomes(run, b"0\r\n150\r\n")
        checks.check("the store button writes the Cross line of the score file", ok, repr(written))
        left = run.wait_gone("score_panel", (88, 112), box=(0, 0, 200, 30), share=0.3)
        checks.check("the score panel closes after storing", left <= 0.3, f"{left:.2f} still shows")
        checks.check("the game still runs", run.game.poll() is None, run.stderr())


def triangle_jump_and_back(checks):
    with Run() as run:
        run.click(TRIANGLE_ICON)
        seen = run.wait_shows("tri_peg", SMALLB11)
        checks.check("a click on the Triangle icon shows the Triangle board", seen >= 0.98,
                     f"{seen:.2f} of the peg at smallb11")
        shot = run.shot()
        peg, hole = peg_and_hole(shot, BUTTONB5, "tri_peg", "tri_hole")
        checks.check("buttonb5 is empty at the start", peg < 0.6 and hole > 0.97,
                     f"peg {peg:.2f}, hole {hole:.2f}")

        run.click(centre(SMALLB11))
        run.click(centre(BUTTONB5))
        run.wait_shows("tri_peg", BUTTONB5, timeout=3)
        shot = run.shot()
        for what, place, want_peg in (("buttonb5 holds the jumped peg", BUTTONB5, True),
                                      ("smallb11's hole is empty", SMALLB11, False),
                                      ("smallb7 is taken off", SMALLB7, False)):
            peg, hole = peg_and_hole(shot, place, "tri_peg", "tri_hole")
            ok = peg > 0.97 if want_peg else (peg < 0.6 and hole > 0.97)
            checks.check(f"after the opening jump {what}", ok, f"peg {peg:.2f}, hole {hole:.2f}")

        run.click(BACK)
        run.wait_shows("tri_peg", SMALLB11, timeout=3)
        shot = run.shot()
        for what, place, want_peg in (("smallb11 is back on its hole", SMALLB11, True),
                                      ("smallb7 is back", SMALLB7, True),
                                      ("buttonb5 is empty again", BUTTONB5, False)):
            peg, hole = peg_and_hole(shot, place, "tri_peg", "tri_hole")
            ok = peg > 0.97 if want_peg else (peg < 0.6 and hole > 0.97)
            checks.check(f"after the move back {what}", ok, f"peg {peg:.2f}, hole {hole:.2f}")
        checks.check("the score file is untouched", run.read("data/score.dat") == b"0\r\n0\r\n")


# A won Triangle game as (from hole, to hole); holes numbered row by row.
TRIANGLE_WIN = [(12, 5), (10, 8), (2, 9), (3, 10), (7, 2), (1, 4), (14, 12), (4, 13), (12, 14),
                (15, 6), (6, 13), (14, 12), (11, 13)]


def triangle_won_and_stored(checks):
    def best_scores(directory):
        with open(f"{directory}/data/score.dat", "wb") as f:
            f.write(b"1600\r\n2550\r\n")

    with Run(prepare=best_scores) as run:
        run.click(TRIANGLE_ICON)
        run.wait_shows("tri_peg", SMALLB11)
        for start, end in TRIANGLE_WIN:
            run.click(centre(triangle_hole(start)))
            run.click(centre(triangle_hole(end)))
        seen = run.wait_shows("score_panel", (88, 112), box=(0, 0, 200, 30))
        checks.check("the last jump opens the score panel by itself", seen >= 0.98,
                     f"{seen:.2f} of its picture")
        seen = run.wait_shows("save_ok", (88 + 209, 112 + 80))
        checks.check("1650 beats the stored 1600: the store button shows", seen >= 0.98,
                     f"{seen:.2f} of its picture")
        run.click(SAVE_OK)
        ok, written = score_file_becomes(run, b"1650\r\n2550\r\n")
        checks.check("the won game's score, bonus included, is the new Triangle line", ok,
                     repr(written))


if __name__ == "__main__":
    sys.exit(main([cross_game_and_save, triangle_jump_and_back, triangle_won_and_stored]))
