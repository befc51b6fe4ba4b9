#!/usr/bin/python3
"""End to end: e-mailing the best scores from the real game to an SMTP server on loopback.

The best-score panel opens from the menu, its e-mail picture opens the sending
form; the nickname, the address and the server are typed with xdotool into the
three edit boxes, SEND is clicked, and the server (aiosmtpd, in this process)
receives exactly one message from the typed address to the score mailbox, with
the scores in its subject. The form and the best-score panel close afterwards.
"""
import email
import email.header
import email.policy
import sys
import threading
import time

from e2e_support import CROSS_ICON, Run, free_port, main, menu_entry, setting, wait_for

BEST = (88, 112)
SEND_FORM = (88, 312)
SEND_LINK = (BEST[0] + 72 + 84, BEST[1] + 144 + 20)  # Image21


def in_form(x, y):
    return (SEND_FORM[0] + x, SEND_FORM[1] + y)


# The edit boxes overlap by a few pixels: each is clicked in its own upper part.
NAME_BOX = in_form(96 + 55, 3 + 8)
MAIL_BOX = in_form(96 + 55, 21 + 8)
SERVER_BOX = in_form(96 + 55, 37 + 8)
SEND = in_form(208 + 44, 40 + 8)
PANELS_RECT = (BEST[0], BEST[1], 306, SEND_FORM[1] + 95 - BEST[1])  # best and the form

NICKNAME = "Jiří_7"
ADDRESS = "player@example.net"


class Recorder:
    """An aiosmtpd handler that keeps every message with its envelope."""

    def __init__(self):
        self.messages = []
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.messages.append((envelope.mail_from, list(envelope.rcpt_tos),
                                  bytes(envelope.original_content or envelope.content)))
        return "250 OK"

    def count(self):
        with self.lock:
            return len(self.messages)


def type_into(run, box, text):
    run.click(box)
    run.keys("ctrl+a")
    run.type(text)


def send_best_scores(checks):
    from aiosmtpd.controller import Controller

    mailbox = setting("scoreMailbox")
    recorder = Recorder()
    port = free_port()
    server = Controller(recorder, hostname="127.0.0.1", port=port)
    server.start()
    try:
        with Run() as run:
            run.click(CROSS_ICON)
            run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
            board = run.shot()
            run.click(menu_entry("scores"))
            seen = run.wait_shows("best_panel", BEST, box=(0, 0, 306, 40))
            checks.check("Nejlepsi skore opens the best-score panel", seen >= 0.98, f"{seen:.2f}")
            run.click(SEND_LINK)
            # The form's picture starts a column left of the panel, which clips that column.
            seen = run.wait_shows("send_form", (SEND_FORM[0] - 1, SEND_FORM[1]),
                                  box=(1, 0, 90, 95))
            checks.check("the e-mail picture opens the sending form", seen >= 0.98, f"{seen:.2f}")

            type_into(run, NAME_BOX, NICKNAME)
            type_into(run, MAIL_BOX, ADDRESS)
            type_into(run, SERVER_BOX, f"127.0.0.1:{port}")
            run.click(SEND)
            wait_for(lambda: recorder.count() >= 1, timeout=10)
            time.sleep(0.5)  # a second message would be here by now
            checks.check("the server receives exactly one message", recorder.count() == 1,
                         f"{recorder.count()} messages")
            if recorder.count() >= 1:
                sender, recipients, content = recorder.messages[0]
                checks.check("the envelope sender is the typed address", sender == ADDRESS,
                             repr(sender))
                checks.check("the only recipient is the score mailbox", recipients == [mailbox],
                             repr(recipients))
                message = email.message_from_bytes(content, policy=email.policy.compat32)
                subject = str(email.header.make_header(email.header.decode_header(
                    message.get("Subject", ""))))
                want = f"tiberlund-{NICKNAME}oboji0-0-{ADDRESS}"
                checks.check("the subject carries the nickname, both best scores and the address",
                             subject == want, f"{subject!r}, expected {want!r}")
                checks.check("the message is addressed to the score mailbox",
                             mailbox in message.get("To", ""), repr(message.get("To")))

            alike = run.wait_like(board, PANELS_RECT)
            checks.check("the form and the best-score panel close: the board shows where they lay",
                         alike >= 0.98, f"{alike:.2f} of the board")
            checks.check("the game still runs", run.game.poll() is None, run.stderr())
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main([send_best_scores]))
