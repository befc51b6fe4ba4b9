#!/usr/bin/python3
"""End to end: the game speaks, under Xvfb, with the keyboard alone.

Against a stand-in speech server on a Unix socket (SSIP, as speech-dispatcher
speaks it): nothing connects before speech is turned on; V turns it on; the
welcome panel, the board's start, the hole under the cursor, a chosen peg and
a jump are said in Czech with the Czech voice, a new text cutting off the one
before; after the English flag they are said in English. The server closes
mid-game and the game plays on, silent and without a box; when the server is
back, so is speech. With no server at all the game plays and quits as ever.

A Cross won by ear, without hints: before every jump the run presses R and J
and reads the board and the list of jumps from what the stand-in server was
told, a small solver of its own picks a jump of that list that still wins,
and the arrows take the cursor there (I says where it is; every hole it
passes is said). Enter stores the win.

Against the real speech-dispatcher daemon (its own socket and configuration,
an output module that writes to a file): a Triangle won by hints and Enter
from the welcome panel, its score stored in the score file, and the texts
that reached the daemon's output module.
"""
import contextlib
import os
import re
import shutil
import sys
import tempfile
import time

from e2e_support import ENGLISH_FLAG, Run, main, match, picture, triangle_hole, wait_for
from speech_support import SpeechDaemon, SsipStandIn


def tri_pegs(shot):
    """The pegs on the Triangle, looked for in the middle of each hole (the ring
    of the keyboard's cursor lies around it)."""
    peg = picture("tri_peg")
    return sum(match(shot, triangle_hole(n), peg, box=(16, 16, 28, 28), step=1) > 0.97
               for n in range(1, 16))


def tri_marked(shot):
    """Whether the white mark of a chosen peg shows on a Triangle hole."""
    mark = picture("tri_mark")
    return any(match(shot, triangle_hole(n), mark, box=(16, 16, 28, 28), step=1) > 0.97
               for n in range(1, 16))


def speech_env(socket_path):
    """The game pointed at a speech server; no session bus, so that no screen
    reader of the desktop running the tests turns speech on."""
    return {"SPEECHD_ADDRESS": "unix_socket:" + socket_path, "DBUS_SESSION_BUS_ADDRESS": "disabled:"}


def said(server, text, timeout=5):
    """Waits for the server to be told `text`; gives its language or None."""
    def find():
        for t, lang in server.spoken():
            if t == text:
                return lang
        return None
    return wait_for(find, timeout=timeout)


def heard(server, since, pattern, timeout=5):
    """Waits for a text told to the server after the first `since` texts that
    matches `pattern` (from its start); gives the match or None."""
    rx = re.compile(pattern)

    def find():
        for t in server.texts()[since:]:
            m = rx.match(t)
            if m:
                return m
        return None
    return wait_for(find, timeout=timeout)


@contextlib.contextmanager
def stand_in_run():
    """The game pointed at a stand-in speech server, its window focused: (run, server)."""
    folder = tempfile.mkdtemp(prefix="tiberlund-speech-")
    server = SsipStandIn(os.path.join(folder, "ssip.sock")).start()
    try:
        with Run(env=speech_env(server.path)) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            yield run, server
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


def speech_with_a_stand_in(checks):
    with stand_in_run() as (run, server):
        run.keys("Right")
        time.sleep(0.5)
        checks.check("nothing connects while speech is off", server.connections == 0,
                     f"{server.connections} connections")

        run.keys("v")
        checks.check("V turns speech on, in Czech with the Czech voice",
                     said(server, "Řeč zapnuta.") == "cs", repr(server.spoken()))
        welcome = wait_for(lambda: [lang for t, lang in server.spoken()
                                    if t.startswith(("Vyberte hru: ", "Choose the game: "))])
        checks.check("and the welcome panel is said in both languages, each in its voice",
                     welcome == ["cs", "en"], repr(server.spoken()))

        run.keys("Left")
        checks.check("the welcome panel's choice is named, in Czech",
                     said(server, "Trojúhelník") == "cs")
        run.keys("Right", "Return")
        checks.check("the start of the Cross is said",
                     said(server, "Kříž, nová hra, zbývá 32 kolíčků.") == "cs",
                     repr(server.texts()[-3:]))
        run.keys("Up")
        checks.check("the first arrow says the hole under the cursor",
                     said(server, "Řádek 4, sloupec 4, prázdná díra."), repr(server.texts()[-3:]))
        run.keys("Up", "Up", "Return")
        checks.check("a chosen peg is said", said(server, "Vybrán kolíček: řádek 2, sloupec 4."),
                     repr(server.texts()[-3:]))
        run.keys("Down", "Down", "Return")
        jump = "Skok z řádku 2, sloupce 4 na řádek 4, sloupec 4. Skóre 50, zbývá 31 kolíčků."
        checks.check("a jump is said, from where to where, with the score and pegs left",
                     said(server, jump), repr(server.texts()[-3:]))
        events = list(server.events)
        at = max(i for i, e in enumerate(events) if e[0] == "speak" and e[1] == jump)
        checks.check("a new text first cuts off the one before (CANCEL, then SPEAK)",
                     events[at - 1] == ("cancel",), repr(events[at - 3:at + 1]))
        checks.check("every text goes at the priority message, which queues",
                     {e[3] for e in events if e[0] == "speak"} == {"message"})

        run.click(ENGLISH_FLAG)
        checks.check("the English flag is said in the English voice",
                     said(server, "English.") == "en", repr(server.spoken()[-2:]))
        run.keys("i")
        checks.check("I says the state in English, with the cursor",
                     said(server, "Cross, score 50, 31 pegs left. Cursor: row 4, column 4.")
                     == "en", repr(server.spoken()[-2:]))

        server.close()
        run.keys("BackSpace", "i", "Left", "Right", "Return")
        peg_back = run.wait_shows("cross_peg", (184, 120), share=0.97)
        checks.check("with the server gone the game plays on (the jump taken back)",
                     peg_back >= 0.97, f"{peg_back:.2f}")
        checks.check("and shows no box", run.game.poll() is None and
                     len(run.xdotool("search", "--onlyvisible", "--name", ".", check=False).split()) <= 1,
                     run.stderr())
        server.start()
        # The game tries the server again when it has something to say,
        # at most every 2 s: I until its text arrives.
        state = "Cross, score 0, 32 pegs left."

        def back_again():
            run.keys("i")
            return wait_for(lambda: [lang for t, lang in server.spoken() if t.startswith(state)],
                            timeout=1)
        back = wait_for(back_again, timeout=15, step=0)
        checks.check("when the server is back, speech is too", back and set(back) == {"en"},
                     repr(server.spoken()[-3:]))
        run.keys("v")
        checks.check("V turns it off, saying so", said(server, "Speech off."))
        count = len(server.texts())
        run.keys("i", "Up")
        time.sleep(0.5)  # what would be said comes within milliseconds
        checks.check("and nothing more is said", len(server.texts()) == count,
                     repr(server.texts()[count:]))
        run.keys("ctrl+q")
        checks.check("Ctrl+Q quits", run.wait_exit(10) == 0, run.stderr())


# The Cross as the run knows it from the rules: holes by (row, column), the
# jumps two holes along a row or column over the one between.
CROSS = [(r, c) for r in range(1, 8) for c in range(1, 8) if 3 <= r <= 5 or 3 <= c <= 5]
BIT = {h: 1 << i for i, h in enumerate(CROSS)}
JUMPS = [((r, c), (r + dr, c + dc), (r + 2 * dr, c + 2 * dc))
         for r, c in CROSS for dr, dc in ((0, 1), (0, -1), (1, 0), (-1, 0))
         if (r + 2 * dr, c + 2 * dc) in BIT]


def _symmetries():
    """For each of the board's eight symmetries: (bit, bit of its image) per hole."""
    out = []
    for k in range(8):
        pairs = []
        for r, c in CROSS:
            y, x = r - 4, c - 4
            for _ in range(k % 4):
                y, x = x, -y
            if k >= 4:
                x = -x
            pairs.append((BIT[(r, c)], BIT[(y + 4, x + 4)]))
        out.append(pairs)
    return out


class CrossSolver:
    """Whether one peg can still be left, and by which jump: a search that
    remembers the positions it lost (up to the board's symmetries) and the
    winning jump of those it won."""
    def __init__(self):
        self.lost = set()
        self.won = {}
        self.symmetries = _symmetries()

    def _key(self, mask):
        return min(sum(b for a, b in s if mask & a) for s in self.symmetries)

    def winning_jump(self, mask, jumps):
        """Of `jumps` (possible in `mask`), one after which one peg can still
        be left; None if there is none."""
        if mask in self.won and self.won[mask] in jumps:
            return self.won[mask]
        for j in jumps:
            if self._wins(mask ^ BIT[j[0]] ^ BIT[j[1]] ^ BIT[j[2]]):
                self.won[mask] = j
                return j
        return None

    def _wins(self, mask):
        if bin(mask).count("1") == 1 or mask in self.won:
            return True
        key = self._key(mask)
        if key in self.lost:
            return False
        possible = [(f, o, t) for f, o, t in JUMPS
                    if mask & BIT[f] and mask & BIT[o] and not mask & BIT[t]]
        if self.winning_jump(mask, possible):
            return True
        self.lost.add(key)
        return False


def board_heard(text):
    """The holes that hold pegs, from the board read row by row (Czech)."""
    pegs = set()
    for row, places in re.findall(r"Řádek (\d): ([^.]*)\.", text):
        for first, last, one in re.findall(r"(\d) až (\d)|(\d)", places):
            for c in range(int(one or first), int(one or last) + 1):
                pegs.add((int(row), c))
    return pegs


def jumps_heard(text):
    """The jumps listed, as (from, over, to), and the count said first."""
    count = re.match(r"(\d+) skok|Žádný skok", text)
    listed = [((int(a), int(b)), (int(c), int(d)), (int(e), int(f))) for a, b, c, d, e, f in
              re.findall(r"Z řádku (\d), sloupce (\d) přes řádek (\d), sloupec (\d) na řádek "
                         r"(\d), sloupec (\d)\.", text)]
    return listed, int(count.group(1) or 0) if count else -1


def arrows(at, to):
    """The arrow keys that take the cursor from hole `at` to hole `to`: the
    rows change along a column of the middle three, which every row holds."""
    (r, c), (r2, c2) = at, to
    keys = []
    if r != r2:
        middle = c2 if 3 <= c2 <= 5 else min(max(c, 3), 5)
        keys += ["Right" if middle > c else "Left"] * abs(middle - c)
        keys += ["Down" if r2 > r else "Up"] * abs(r2 - r)
        c = middle
    keys += ["Right" if c2 > c else "Left"] * abs(c2 - c)
    return keys


HOLE_SAID = r"Řádek (\d), sloupec (\d), (?:prázdná díra|kolíček)"


def a_cross_won_by_ear(checks):
    with stand_in_run() as (run, server):

        def press(key, pattern, timeout=5):
            """A key, and what it made the game say that matches `pattern`."""
            since = len(server.texts())
            run.xdotool("key", key)
            return heard(server, since, pattern, timeout)

        ok = press("v", r"Řeč zapnuta\.") and press("Right", "Kříž$")
        ok = ok and press("Return", r"Kříž, nová hra, zbývá 32 kolíčků\.")
        checks.check("speech on and the Cross started by keys", ok, repr(server.texts()[-3:]))
        if not ok:
            return
        solver = CrossSolver()
        cursor, jumps, trouble = None, 0, ""
        while not trouble:
            view = press("r", r"Kříž, zbýv")
            listing = press("j", r"\d+ skok|Žádný skok")
            if not view or not listing:
                trouble = "R or J said nothing"
                break
            pegs = board_heard(view.string)
            listed, count = jumps_heard(listing.string)
            mask = sum(BIT[h] for h in pegs)
            if count != len(listed) or any(not (f in pegs and o in pegs and t not in pegs)
                                           for f, o, t in listed):
                trouble = f"the jumps do not fit the board: {listing.string!r} {view.string!r}"
                break
            if len(pegs) == 1:
                break
            winning = solver.winning_jump(mask, listed)
            if not winning:
                trouble = f"no listed jump wins: {listing.string!r}"
                break
            start, over, to = winning
            # Where the cursor is: I says it, once it has been shown.
            where = press("i", r"Kříž, skóre")
            at = re.search(r"Kurzor: řádek (\d), sloupec (\d)\.", where.string) if where else None
            cursor = (int(at.group(1)), int(at.group(2))) if at else None
            if not cursor:  # the first arrow shows it on the middle hole
                shown = press("Up", HOLE_SAID)
                cursor = (int(shown.group(1)), int(shown.group(2))) if shown else None
            if not cursor:
                trouble = "no cursor heard"
                break
            for key in arrows(cursor, start) + ["Return"] + arrows(start, to):
                if key == "Return":
                    chosen = press(key, r"Vybrán kolíček: řádek %d, sloupec %d\." % start)
                    if not chosen:
                        trouble = f"the peg at {start} was not chosen"
                    continue
                hole = press(key, HOLE_SAID)
                if not hole:
                    trouble = f"{key} from {cursor} said no hole"
                    break
                cursor = (int(hole.group(1)), int(hole.group(2)))
            if trouble:
                break
            if cursor != to:
                trouble = f"the cursor is at {cursor}, not {to}"
                break
            made = press("Return", r"Skok z řádku %d, sloupce %d na řádek %d, sloupec %d\."
                         % (start + to))
            if not made:
                trouble = f"the jump {start} to {to} was not said"
                break
            jumps += 1
        checks.check("31 jumps chosen from what R and J said win the Cross, with no hint",
                     not trouble and jumps == 31, f"{jumps} jumps; {trouble}")
        won = heard(server, 0, r"Vyhráli jste!") and heard(
            server, 0, r"Skóre 2550, nový rekord: Enter ho uloží\.")
        checks.check("the win and the score panel are said", won, repr(server.texts()[-4:]))
        checks.check("and Enter stores it", press("Return", r"Skóre uloženo\.") and wait_for(
            lambda: run.read("data/score.dat") == b"0\r\n2550\r\n", timeout=5),
            repr(run.read("data/score.dat")))
        run.keys("ctrl+q")
        checks.check("Ctrl+Q quits", run.wait_exit(10) == 0, run.stderr())


def no_speech_server(checks):
    folder = tempfile.mkdtemp(prefix="tiberlund-speech-")
    try:
        with Run(env=speech_env(os.path.join(folder, "nobody.sock"))) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            run.keys("v", "Left", "Return", "i")
            seen = run.wait_shows("tri_peg", triangle_hole(11))
            checks.check("with no speech server the Triangle starts", seen >= 0.98, f"{seen:.2f}")
            run.keys("h")
            chosen = wait_for(lambda: tri_marked(run.shot()), timeout=5)
            checks.check("the hint chooses a peg", chosen, "no mark seen")
            run.keys("Return")
            shot = wait_for(lambda: tri_pegs(run.shot()) == 13 and run.shot(), timeout=5)
            checks.check("and a jump is made by keys", bool(shot), "no jump seen")
            start = time.monotonic()
            run.keys("ctrl+q")
            code = run.wait_exit(10)
            checks.check("it quits at once", code == 0 and time.monotonic() - start < 3,
                         f"exit {code} after {time.monotonic() - start:.1f} s; {run.stderr()}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def a_won_triangle_heard_through_speech_dispatcher(checks):
    why = SpeechDaemon.missing()
    if why:
        print(f"SKIP  the real daemon: {why}")
        return
    folder = tempfile.mkdtemp(prefix="tiberlund-speechd-")
    daemon = SpeechDaemon(folder).start()
    try:
        with Run(env=speech_env(daemon.socket)) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            run.keys("v", "Left", "Return")
            run.wait_shows("tri_peg", triangle_hole(11))
            pegs, jumps = 14, 0

            def won():
                return run.shows("save_ok", (88 + 209, 112 + 80))
            for _ in range(40):  # 13 jumps; a hint that answers late is asked again
                if won():
                    break
                run.keys("h")
                wait_for(lambda: tri_marked(run.shot()), timeout=2)  # the hint's peg chosen
                run.keys("Return")
                wait_for(lambda: won() or tri_pegs(run.shot()) < pegs, timeout=2)
                if won() or tri_pegs(run.shot()) < pegs:
                    jumps += 1
                    pegs = tri_pegs(run.shot())
            checks.check("13 jumps by hints and Enter win the Triangle: the score panel offers "
                         "to store the win", won() and jumps == 13, f"{jumps} jumps")
            run.keys("Return")
            stored = wait_for(lambda: run.read("data/score.dat").startswith(b"1650\r\n"), timeout=5)
            checks.check("Enter stores 1650 as the Triangle's best", stored,
                         repr(run.read("data/score.dat")))
            heard = wait_for(lambda: ("cs", "Skóre uloženo.") in daemon.lines(), timeout=10)
            checks.check("the daemon's output module got the last text, in Czech", heard,
                         repr(daemon.lines()[-5:]) + daemon.log()[-500:])
            lines = daemon.lines()
            checks.check("and the texts before it", ("cs", "Řeč zapnuta.") in lines and
                         any(t.startswith("Trojúhelník, nová hra") for _, t in lines), repr(lines[:6]))
            run.keys("ctrl+q")
            checks.check("Ctrl+Q quits", run.wait_exit(10) == 0, run.stderr())
    finally:
        daemon.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main([speech_with_a_stand_in, a_cross_won_by_ear, no_speech_server,
                   a_won_triangle_heard_through_speech_dispatcher]))
