#!/usr/bin/python3
"""End to end: the game speaks, under Xvfb, with the keyboard alone.

Against a stand-in speech server on a Unix socket (SSIP, as speech-dispatcher
speaks it): nothing connects before speech is turned on; V turns it on; the
welcome panel, the board's start, the hole under the cursor, a chosen peg and
a jump are said in Czech with the Czech voice, a new text cutting off the one
before; after the English flag they are said in English. The server closes
mid-game and the game plays on, silent and without a box; when the server is
back, so is speech. With no server at all the game plays and quits as ever.

Against the real speech-dispatcher daemon (its own socket and configuration,
an output module that writes to a file): a Triangle won by hints and Enter
from the welcome panel, its score stored in the score file, and the texts
that reached the daemon's output module.
"""
import os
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


def speech_with_a_stand_in(checks):
    folder = tempfile.mkdtemp(prefix="tiberlund-speech-")
    server = SsipStandIn(os.path.join(folder, "ssip.sock")).start()
    try:
        with Run(env=speech_env(server.path)) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            run.keys("Right")
            time.sleep(0.5)
            checks.check("nothing connects while speech is off", server.connections == 0,
                         f"{server.connections} connections")

            run.keys("v")
            checks.check("V turns speech on, in Czech with the Czech voice",
                         said(server, "Řeč zapnuta.") == "cs", repr(server.spoken()))
            checks.check("and the welcome panel is said",
                         any(t.startswith("Tiberlund, solitér. Vyberte hru") for t in server.texts()))

            run.keys("Left")
            checks.check("the welcome panel's choice is named", said(server, "Triangle"))
            run.keys("Right", "Return")
            checks.check("the start of the Cross is said",
                         said(server, "Cross, nová hra, zbývá 32 kamenů.") == "cs",
                         repr(server.texts()[-3:]))
            run.keys("Up")
            checks.check("the first arrow says the hole under the cursor",
                         said(server, "Řádek 4, sloupec 4, prázdná díra."), repr(server.texts()[-3:]))
            run.keys("Up", "Up", "Return")
            checks.check("a chosen peg is said", said(server, "Vybrán kámen: řádek 2, sloupec 4."),
                         repr(server.texts()[-3:]))
            run.keys("Down", "Down", "Return")
            jump = "Skok z řádku 2, sloupce 4 na řádek 4, sloupec 4. Skóre 50, zbývá 31 kamenů."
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
            checks.check("I says the state in English",
                         said(server, "Cross. Score 50, 31 pegs left.") == "en",
                         repr(server.spoken()[-2:]))

            server.close()
            run.keys("BackSpace", "i", "Left", "Right", "Return")
            time.sleep(0.3)
            shot = run.shot()
            peg_back = match(shot, (184, 120), picture("cross_peg"), step=1) > 0.97
            checks.check("with the server gone the game plays on (the jump taken back)", peg_back)
            checks.check("and shows no box", run.game.poll() is None and
                         len(run.xdotool("search", "--onlyvisible", "--name", ".", check=False).split()) <= 1,
                         run.stderr())
            server.start()
            time.sleep(2.5)  # the next try to connect comes at most every 2 s
            run.keys("i")
            back = wait_for(lambda: [lang for t, lang in server.spoken()
                                     if t.startswith("Cross. Score 0, 32 pegs left.")], timeout=8)
            checks.check("when the server is back, speech is too", back == ["en"],
                         repr(server.spoken()[-3:]))
            run.keys("v")
            checks.check("V turns it off, saying so", said(server, "Speech off."))
            count = len(server.texts())
            run.keys("i", "Up")
            time.sleep(0.5)
            checks.check("and nothing more is said", len(server.texts()) == count,
                         repr(server.texts()[count:]))
            run.keys("ctrl+q")
            checks.check("Ctrl+Q quits", run.wait_exit(10) == 0, run.stderr())
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


def no_speech_server(checks):
    folder = tempfile.mkdtemp(prefix="tiberlund-speech-")
    try:
        with Run(env=speech_env(os.path.join(folder, "nobody.sock"))) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            run.keys("v", "Left", "Return", "i")
            seen = run.wait_shows("tri_peg", triangle_hole(11))
            checks.check("with no speech server the Triangle starts", seen >= 0.98, f"{seen:.2f}")
            run.keys("h")
            time.sleep(0.5)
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
                time.sleep(0.4)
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
                         any(t.startswith("Triangle, nová hra") for _, t in lines), repr(lines[:6]))
            run.keys("ctrl+q")
            checks.check("Ctrl+Q quits", run.wait_exit(10) == 0, run.stderr())
    finally:
        daemon.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main([speech_with_a_stand_in, no_speech_server,
                   a_won_triangle_heard_through_speech_dispatcher]))
