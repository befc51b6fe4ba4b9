#!/usr/bin/python3
"""End to end: the real game played with the keyboard alone under Xvfb.

No mouse button is pressed: xdotool gives the window the keyboard focus and
types keys. Right and Enter start the Cross; the arrows move the ring, Enter
chooses and jumps; Backspace takes the jump back; F1 and Escape open and
close the help; Ctrl+S opens the score panel and Enter stores the score;
Ctrl+Q quits. Each step is checked on the screen, the store in the score file.
Tab walks the focus's ring to a menu entry, Enter opens its panel, Escape
closes it and the ring is back on the entry. Shift+Down makes the chosen peg's
jump in one key; with the score panel open a click on the board and H leave
the board alone, and Enter stores the score.
"""
import sys
import time

from e2e_support import MENU_AT, Run, cross_hole, main, match, picture, wait_for

RING = (255, 154, 46)  # the ring's orange


def peg_on(shot, n):
    return match(shot, cross_hole(n), picture("cross_peg"), step=1)


def empty(shot, n):
    return peg_on(shot, n) < 0.6 and match(shot, cross_hole(n), picture("cross_hole"), step=1) > 0.97


def ring_around(shot, n):
    """How many of the ring's four outer points around Cross hole n are orange."""
    x, y = cross_hole(n)
    points = [(x + 22, y + 3), (x + 22, y + 40), (x + 3, y + 22), (x + 40, y + 22)]
    px = shot.load()
    return sum(all(abs(a - b) <= 40 for a, b in zip(px[p], RING)) for p in points)


def is_ring(px):
    return all(abs(a - b) <= 40 for a, b in zip(px, RING))


def ring_round_entry(shot, row):
    """How many of the ring's four middle points round menu entry `row` (0 the
    first) are orange: its orange band lies 2 to 5 pixels outside the entry's
    105 x 20 box."""
    x, y = MENU_AT[0], MENU_AT[1] + 21 * row
    points = [(x + 52, y - 3), (x + 52, y + 22), (x - 3, y + 10), (x + 107, y + 10)]
    px = shot.load()
    return sum(is_ring(px[p]) for p in points)


def settled(run, check, timeout=3):
    """Waits for check(shot) to hold; gives the last screenshot."""
    last = [None]

    def ok():
        last[0] = run.shot()
        return check(last[0])
    wait_for(ok, timeout=timeout, step=0.1)
    return last[0]


def keyboard_game(checks):
    with Run() as run:
        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("Right", "Return")
        gone = run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        checks.check("Right and Enter start the Cross", gone <= 0.3,
                     f"{gone:.2f} of the welcome picture still shows")

        run.keys("Up")
        shot = settled(run, lambda s: ring_around(s, 17) == 4)
        checks.check("the first arrow shows the ring on the centre hole",
                     ring_around(shot, 17) == 4, f"{ring_around(shot, 17)} of 4 points orange")

        # Hole 5 over 10 into 17, then hole 8 over 9 into 10.
        run.keys("Up", "Up", "Return", "Down", "Down", "Return")
        shot = settled(run, lambda s: peg_on(s, 17) > 0.97 and empty(s, 5))
        checks.check("Enter on a peg and Enter on the hole two away jump",
                     peg_on(shot, 17) > 0.97 and empty(shot, 5) and empty(shot, 10),
                     f"peg on 17 {peg_on(shot, 17):.2f}")
        checks.check("the ring stays on the hole of the jump", ring_around(shot, 17) == 4)
        run.keys("Up", "Left", "Left", "Return", "Right", "Right", "Return")
        shot = settled(run, lambda s: peg_on(s, 10) > 0.97 and empty(s, 8))
        checks.check("a second jump by keys", peg_on(shot, 10) > 0.97 and empty(shot, 8)
                     and empty(shot, 9), f"peg on 10 {peg_on(shot, 10):.2f}")

        run.keys("BackSpace")
        shot = settled(run, lambda s: peg_on(s, 8) > 0.97)
        checks.check("Backspace takes the last jump back",
                     peg_on(shot, 8) > 0.97 and peg_on(shot, 9) > 0.97 and empty(shot, 10),
                     f"pegs on 8 and 9: {peg_on(shot, 8):.2f}, {peg_on(shot, 9):.2f}")

        run.keys("F1")
        seen = run.wait_shows("help_cz", (35 - 13, 55 - 8), box=(13, 8, 300, 120))
        checks.check("F1 opens the help", seen >= 0.98, f"{seen:.2f} of the help page")
        run.keys("Escape")
        left = run.wait_gone("help_cz", (35 - 13, 55 - 8), box=(13, 8, 300, 120), share=0.3)
        checks.check("Escape closes it", left <= 0.3, f"{left:.2f} still shows")
        shot = settled(run, lambda s: ring_around(s, 10) == 4)
        checks.check("the ring shows again where it was", ring_around(shot, 10) == 4)

        run.keys("ctrl+s")
        seen = run.wait_shows("save_ok", (88 + 209, 112 + 80))
        checks.check("Ctrl+S opens the score panel, offering to store 50", seen >= 0.98,
                     f"{seen:.2f} of the store button")
        run.keys("Return")
        ok = wait_for(lambda: run.read("data/score.dat") == b"0\r\n50\r\n", timeout=5)
        checks.check("Enter stores the score as the Cross line", ok,
                     repr(run.read("data/score.dat")))
        left = run.wait_gone("score_panel", (88, 112), box=(0, 0, 200, 30), share=0.3)
        checks.check("and the score panel closes", left <= 0.3, f"{left:.2f} still shows")

        run.keys("ctrl+q")
        code = run.wait_exit(10)
        checks.check("Ctrl+Q quits", code == 0, f"exit code {code}; {run.stderr()}")


def tab_to_a_menu_entry(checks):
    with Run() as run:
        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("Right", "Return")
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        # From the board: the move-back arrow, the MENU button, the first entry, the help.
        run.keys("Tab", "Tab", "Tab", "Tab")
        shot = settled(run, lambda s: ring_round_entry(s, 1) == 4)
        checks.check("Tab walks the ring to the help's menu entry",
                     ring_round_entry(shot, 1) == 4 and ring_round_entry(shot, 0) == 0,
                     f"{ring_round_entry(shot, 1)} of 4 points orange")
        run.keys("Return")
        seen = run.wait_shows("help_cz", (35 - 13, 55 - 8), box=(13, 8, 300, 120))
        checks.check("Enter opens its panel", seen >= 0.98, f"{seen:.2f} of the help page")
        run.keys("Escape")
        run.wait_gone("help_cz", (35 - 13, 55 - 8), box=(13, 8, 300, 120), share=0.3)
        shot = settled(run, lambda s: ring_round_entry(s, 1) == 4)
        checks.check("closed, the panel gives the ring back to the entry",
                     ring_round_entry(shot, 1) == 4)


def centre(n):
    x, y = cross_hole(n)
    return (x + 22, y + 22)


def one_key_jump(checks):
    with Run() as run:
        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("Right", "Return")
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        # The cursor on 17, then on 5; Enter chooses the peg, Shift+Down jumps it over 10.
        run.keys("Up", "Up", "Up", "Return", "shift+Down")
        shot = settled(run, lambda s: peg_on(s, 17) > 0.97 and empty(s, 5))
        checks.check("Shift+Down makes the chosen peg's jump", peg_on(shot, 17) > 0.97
                     and empty(shot, 5) and empty(shot, 10), f"peg on 17 {peg_on(shot, 17):.2f}")
        checks.check("the ring goes with the peg", ring_around(shot, 17) == 4)


def a_panel_keeps_the_keys(checks):
    with Run() as run:
        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("Right", "Return")
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        # Eight jumps by the mouse: 400 points; the save-score button offers them.
        for a, b in [(5, 17), (8, 10), (1, 9), (3, 1), (10, 8), (7, 9), (11, 3), (13, 11)]:
            run.click(centre(a))
            run.click(centre(b))
        run.click((410 + 53, 185 + 11))
        seen = run.wait_shows("save_ok", (88 + 209, 112 + 80))
        checks.check("the score panel offers to store", seen >= 0.98, f"{seen:.2f}")
        # A click on the board left of the panel, H: the hint waits for the
        # panel to close, and Enter stores the score.
        run.click(centre(7))
        run.keys("h")
        time.sleep(0.5)
        run.keys("Return")
        ok = wait_for(lambda: run.read("data/score.dat") == b"0\r\n400\r\n", timeout=5)
        checks.check("Enter stores the score", ok, repr(run.read("data/score.dat")))
        shot = settled(run, lambda s: not run.shows("score_panel", (88, 112), box=(0, 0, 200, 30),
                                                    share=0.3, shot=s))
        checks.check("and no jump was played behind the panel",
                     empty(shot, 7) and peg_on(shot, 14) > 0.97 and peg_on(shot, 21) > 0.97,
                     f"pegs on 14 and 21: {peg_on(shot, 14):.2f}, {peg_on(shot, 21):.2f}")


def quit_from_the_welcome_panel(checks):
    with Run() as run:
        run.xdotool("windowfocus", "--sync", run.wid)
        run.keys("Tab", "Escape", "F1")  # a choice; no panel to close; the menu lies covered
        checks.check("the welcome panel stays until a board is chosen",
                     run.shows("welcome", (27, 23), box=(20, 20, 460, 120)))
        run.keys("ctrl+q")
        code = run.wait_exit(10)
        checks.check("Ctrl+Q quits from the welcome panel", code == 0, f"exit code {code}")


if __name__ == "__main__":
    sys.exit(main([keyboard_game, tab_to_a_menu_entry, one_key_jump, a_panel_keeps_the_keys,
                   quit_from_the_welcome_panel]))
