#!/usr/bin/python3
"""End to end: letters of other languages and dead keys typed into the sending form.

The input method that turns dead keys into letters is opened only when an edit
box first takes the focus. With the Czech keyboard layout, a nickname typed
partly as letters of the keyboard ("Jiří", "č") and partly as dead keys
followed by a letter (caron and c, acute and a) must reach the e-mailed
subject whole. (The letters are on the layout's keys: xdotool need not
remap keys for them, which races with the reading of the keyboard's map.) A second game types at once
after the click, before the input method can have been opened, and loses
nothing either.
"""
import email
import email.header
import email.policy
import sys

from e2e_support import CROSS_ICON, Run, free_port, main, menu_entry, wait_for
from test_send_e2e import (MAIL_BOX, NAME_BOX, SEND, SEND_LINK, SERVER_BOX, Recorder,
                           type_into)

ADDRESS = "player@example.net"


def subject_of(content):
    message = email.message_from_bytes(content, policy=email.policy.compat32)
    return str(email.header.make_header(email.header.decode_header(message.get("Subject", ""))))


def send_typed(checks, what, type_nickname):
    from aiosmtpd.controller import Controller

    recorder = Recorder()
    port = free_port()
    server = Controller(recorder, hostname="127.0.0.1", port=port)
    server.start()
    try:
        with Run() as run:
            run.run(["setxkbmap", "cz"])
            run.click(CROSS_ICON)
            run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
            run.click(menu_entry("scores"))
            run.click(SEND_LINK, settle=0.5)
            type_nickname(run)
            type_into(run, MAIL_BOX, ADDRESS)
            type_into(run, SERVER_BOX, f"127.0.0.1:{port}")
            run.click(SEND)
            wait_for(lambda: recorder.count() >= 1, timeout=10)
            checks.check(f"{what}: the message is sent", recorder.count() == 1,
                         f"{recorder.count()} messages; {run.stderr()}")
            if recorder.count() >= 1:
                subject = subject_of(recorder.messages[0][2])
                return subject.removeprefix("tiberlund-").split("oboji")[0]
            return None
    finally:
        server.stop()


def dead_keys_and_letters(checks):
    def typing(run):
        type_into(run, NAME_BOX, "Jiří")
        run.keys("dead_caron", "c", "dead_acute", "a")
        run.type("č")
    nickname = send_typed(checks, "dead keys", typing)
    checks.check("letters and dead keys make the nickname 'Jiříčáč'", nickname == "Jiříčáč",
                 repr(nickname))


def typing_right_after_the_click(checks):
    def typing(run):
        run.click(NAME_BOX, settle=0)
        run.keys("ctrl+a")
        run.run(["xdotool", "type", "--delay", "30", "šéf"])
    nickname = send_typed(checks, "at once", typing)
    checks.check("text typed at once after the first click is all there", nickname == "šéf",
                 repr(nickname))


if __name__ == "__main__":
    sys.exit(main([dead_keys_and_letters, typing_right_after_the_click]))
