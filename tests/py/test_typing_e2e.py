#!/usr/bin/python3
"""End to end: typing into the sending form, and its clipboard.

The input method that turns dead keys into letters is opened only when an edit
box first takes the focus. With the Czech keyboard layout, a nickname typed
partly as letters of the keyboard ("Jiří", "č") and partly as dead keys
followed by a letter (caron and c, acute and a) must reach the e-mailed
subject whole. (The letters are on the layout's keys: xdotool need not
remap keys for them, which races with the reading of the keyboard's map.) A
second game types at once after the click, before the input method can have
been opened, and loses nothing either.

The boxes start with their initial texts: a click or Tab into such a box and
typing replaces the text whole. The X clipboard works both ways (xclip on the
other side): Ctrl+V pastes the CLIPBOARD, the middle button the PRIMARY
selection, and Ctrl+X puts the text selected in a box into the CLIPBOARD, the
selection itself being the PRIMARY one.
"""
import email
import email.header
import email.policy
import subprocess
import sys

from e2e_support import CROSS_ICON, Run, main, menu_entry, wait_for
from test_send_e2e import (MAIL_BOX, NAME_BOX, SEND, SEND_LINK, SERVER_BOX, Recorder, smtp_server,
                           type_into)

ADDRESS = "player@example.net"


def subject_of(content):
    message = email.message_from_bytes(content, policy=email.policy.compat32)
    return str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))


def fill_with_ctrl_a(run, port):
    type_into(run, MAIL_BOX, ADDRESS)
    type_into(run, SERVER_BOX, f"127.0.0.1:{port}")


def send_typed(checks, what, type_nickname, fill=fill_with_ctrl_a):
    """Types the nickname, then `fill` types the rest, and the form is sent;
    the subject of the message the server got, or None."""
    recorder = Recorder()
    with smtp_server(recorder) as port:
        with Run() as run:
            run.run(["setxkbmap", "cz"])
            run.click(CROSS_ICON)
            run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
            run.click(menu_entry("scores"))
            run.click(SEND_LINK, settle=0.5)
            type_nickname(run)
            fill(run, port)
            run.click(SEND)
            wait_for(lambda: recorder.count() >= 1, timeout=10)
            checks.check(f"{what}: the message is sent", recorder.count() == 1,
                         f"{recorder.count()} messages; {run.stderr()}")
            if recorder.count() >= 1:
                checks.check(f"{what}: from the address in the box",
                             recorder.messages[0][0] == ADDRESS, repr(recorder.messages[0][0]))
                return subject_of(recorder.messages[0][2])
            return None


def dead_keys_and_letters(checks):
    def typing(run):
        type_into(run, NAME_BOX, "Jiří")
        run.keys("dead_caron", "c", "dead_acute", "a")
        run.type("č")
    nickname = nickname_in(send_typed(checks, "dead keys", typing))
    checks.check("letters and dead keys make the nickname 'Jiříčáč'", nickname == "Jiříčáč",
                 repr(nickname))


def typing_right_after_the_click(checks):
    def typing(run):
        run.click(NAME_BOX, settle=0)
        run.keys("ctrl+a")
        run.run(["xdotool", "type", "--delay", "30", "šéf"])
    nickname = nickname_in(send_typed(checks, "at once", typing))
    checks.check("text typed at once after the first click is all there", nickname == "šéf",
                 repr(nickname))


def nickname_in(subject):
    return subject and subject.removeprefix("tiberlund-").split("oboji")[0]


def typing_replaces_the_initial_texts(checks):
    def nickname(run):
        run.click(NAME_BOX)  # no Ctrl+A: the click selects the initial text
        run.type("pegfan")

    def fill(run, port):
        run.keys("Tab")  # into the address box, which selects its initial text too
        run.type(ADDRESS)
        run.keys("Tab")
        run.type(f"127.0.0.1:{port}")

    subject = send_typed(checks, "a click and Tab", nickname, fill)
    checks.check("the typed texts replace the initial ones, by a click and by Tab",
                 subject == f"tiberlund-pegfanoboji0-0-{ADDRESS}", repr(subject))


def serve_selection(run, which, text):
    """xclip holds `text` as the X selection `which` (until the run ends or
    another program takes it); whether it does by now."""
    p = run.spawn(["xclip", "-selection", which, "-quiet"], stdin=subprocess.PIPE,
                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    p.stdin.write(text.encode())
    p.stdin.close()
    return wait_for(lambda: selection(run, which) == text, timeout=5)


def selection(run, which):
    return run.run(["xclip", "-o", "-selection", which], check=False)


def the_x_clipboard(checks):
    cut = {}

    def nickname(run):
        run.click(NAME_BOX)
        run.type("Jiřík")
        run.keys("shift+Left")  # the "k" selected: the PRIMARY selection
        cut["primary"] = wait_for(lambda: selection(run, "primary"), timeout=5)
        run.keys("ctrl+x")
        cut["clipboard"] = wait_for(lambda: selection(run, "clipboard") == "k" and "k",
                                    timeout=5)

    def fill(run, port):
        checks.check("an address in the CLIPBOARD",
                     serve_selection(run, "clipboard", ADDRESS))
        run.click(MAIL_BOX)
        run.keys("ctrl+v")
        checks.check("a server in the PRIMARY selection",
                     serve_selection(run, "primary", f"127.0.0.1:{port}"))
        run.click(SERVER_BOX, button=2)

    subject = send_typed(checks, "the clipboard", nickname, fill)
    checks.check("text selected in a box is the PRIMARY selection", cut.get("primary") == "k",
                 repr(cut.get("primary")))
    checks.check("Ctrl+X puts it into the CLIPBOARD", cut.get("clipboard") == "k",
                 repr(cut.get("clipboard")))
    checks.check("Ctrl+V and the middle button paste in place of the initial texts, and the "
                 "cut text is gone", subject == f"tiberlund-Jiříoboji0-0-{ADDRESS}",
                 repr(subject))


if __name__ == "__main__":
    sys.exit(main([dead_keys_and_letters, typing_right_after_the_click,
                   typing_replaces_the_initial_texts, the_x_clipboard], tools=("xclip",)))
