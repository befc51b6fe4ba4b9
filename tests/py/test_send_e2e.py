#!/usr/bin/python3
"""End to end: e-mailing the best scores from the real game to an SMTP server on loopback.

The best-score panel opens from the menu, its e-mail picture opens the sending
form; the nickname, the address and the server are typed with xdotool into the
three edit boxes, SEND is clicked, and the server (aiosmtpd, in this process)
receives exactly one message from the typed address to the score mailbox, with
the scores in its subject. The form and the best-score panel close afterwards,
and a note below the flags tells whether the server took the message: one
that takes it, one that refuses it, one that hangs up. While the exchange runs
the note says it is sending and the pointer is the busy cursor.
"""
import contextlib
import email
import email.header
import email.policy
import re
import signal
import socket
import subprocess
import sys
import threading
import time

from e2e_support import (CROSS_ICON, WIN_H, WIN_W, Run, centre, close_request, cross_hole,
                         cursor_image, free_port, main, menu_entry, setting, wait_for)
from test_hints_e2e import note_box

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


class Refuser(Recorder):
    """A server that takes no recipient, so no message either."""

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        return "550 5.7.1 No scores wanted here"


TRACE = {"TIBERLUND_TRACE_FRAMES": "1"}
NOTE = re.compile(r"^tiberlund-trace note:(\S*) \d+ ([\d.]+)$", re.M)
SENDING = "Odesílám…"
SENT = "Skóre odesláno"
NOT_SENT = "Skóre se nepodařilo odeslat"
REFUSED = NOT_SENT + ":\nserver odmítl (kód 550)"
HUNG_UP = NOT_SENT + ":\nserver ukončil spojení"


def timed_notes(run):
    """The notes the game has drawn so far, in order ("": the note went),
    each with the time it was drawn at (seconds, the system's clock)."""
    return [(n.replace("_", " ").replace("|", "\n"), float(t))
            for n, t in NOTE.findall(run.stderr())]


def notes(run):
    """The notes the game has drawn so far, in order ("": the note went)."""
    return [n for n, _ in timed_notes(run)]


def wait_note(run, text, timeout=10):
    """Waits until `text` is the note drawn last; the notes drawn by then."""
    wait_for(lambda: notes(run)[-1:] == [text], timeout=timeout)
    return notes(run)


def type_into(run, box, text):
    run.click(box)
    run.keys("ctrl+a")
    run.type(text)


@contextlib.contextmanager
def smtp_server(handler):
    """aiosmtpd with `handler` on a free loopback port, for one scope: the port."""
    from aiosmtpd.controller import Controller

    port = free_port()
    server = Controller(handler, hostname="127.0.0.1", port=port)
    server.start()
    try:
        yield port
    finally:
        server.stop()


def send_best_scores(checks):
    mailbox = setting("scoreMailbox")
    recorder = Recorder()
    with smtp_server(recorder) as port:
        with Run(env=TRACE) as run:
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
            told = wait_note(run, SENT)
            checks.check("a note says it is sending, then that the scores went out",
                         told[-2:] == [SENDING, SENT], repr(told))
            checks.check("the note shows below the flags", note_box(run.shot()) is not None)
            checks.check("the game still runs", run.game.poll() is None, run.stderr())


def a_refused_send_tells_it(checks):
    refuser = Refuser()
    with smtp_server(refuser) as port:
        with Run(env=TRACE) as run:
            board = open_form(run)
            type_into(run, MAIL_BOX, ADDRESS)
            type_into(run, SERVER_BOX, f"127.0.0.1:{port}")
            run.click(SEND)
            told = wait_note(run, REFUSED)
            checks.check("a refused send: a note says it is sending, then that the scores were "
                         "not sent, and the server's code", told[-2:] == [SENDING, REFUSED],
                         repr(told))
            box = wait_for(lambda: note_box(run.shot()), timeout=3)
            checks.check("the note shows below the flags", box is not None)
            alike = run.wait_like(board, PANELS_RECT)
            checks.check("the panels close all the same", alike >= 0.98, f"{alike:.2f}")
            checks.check("the server took no message", refuser.count() == 0)


class SilentServer:
    """Takes connections on loopback and never says a word: a send to it lasts its whole bound."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]
        self.clients = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while not self.stopping.is_set():
            try:
                client, _ = self.sock.accept()
                self.clients.append(client)
            except OSError:
                pass

    def stop(self):
        self.stopping.set()
        self.thread.join()
        for c in self.clients:
            c.close()
        self.sock.close()


class OpenboxRun(Run):
    """A run with openbox as the window manager."""

    def _start_x(self):
        super()._start_x()
        self.spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        if not wait_for(lambda: "window id" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)):
            raise RuntimeError("openbox did not start")


def open_form(run):
    """Starts a Cross game and opens the sending form; the board as it showed before."""
    run.click(CROSS_ICON)
    run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
    board = run.shot()
    run.click(menu_entry("scores"))
    run.wait_shows("best_panel", BEST, box=(0, 0, 306, 40))
    run.click(SEND_LINK)
    run.wait_shows("send_form", (SEND_FORM[0] - 1, SEND_FORM[1]), box=(1, 0, 90, 95))
    return board


def start_send(run, server):
    """Opens the form, sends to the silent server and waits until it is
    connected; the board as it showed before, or None when no connection came."""
    board = open_form(run)
    type_into(run, MAIL_BOX, ADDRESS)
    type_into(run, SERVER_BOX, f"127.0.0.1:{server.port}")
    before = len(server.clients)
    run.click(SEND)
    return board if wait_for(lambda: len(server.clients) > before, timeout=10) else None


def exit_after(run, request):
    """Makes the request (a callable) and waits for the game to end: its exit
    code (None: still running after 10 s) and the seconds it took."""
    started = time.monotonic()
    request()
    code = run.wait_exit(timeout=10)
    return code, time.monotonic() - started


def a_send_to_a_silent_server_leaves_the_window_painting(checks):
    server = SilentServer()
    try:
        with Run() as run:
            connected = start_send(run, server) is not None
            checks.check("the send reaches the server", connected)
            during = run.shot()
            # Most of the window off the screen and back: the X server keeps
            # no copy, so what shows again is what the game paints anew.
            x, y = run.origin
            run.xdotool("windowmove", "--sync", run.wid, str(-WIN_W + 40), str(y))
            time.sleep(0.5)
            run.xdotool("windowmove", "--sync", run.wid, str(x), str(y))
            alike = run.wait_like(during, (0, 0, WIN_W, WIN_H))
            checks.check("the window paints itself again while the send lasts", alike >= 0.98,
                         f"{alike:.2f} of the window as before")
            checks.check("the game still runs", run.game.poll() is None, run.stderr())
            code, took = exit_after(run, lambda: run.game.send_signal(signal.SIGTERM))
            checks.check("SIGTERM during the send ends the game at once", code == 0 and took < 5,
                         f"exit code {code} after {took:.1f} s")
    finally:
        server.stop()


def a_send_shows_the_busy_cursor_until_the_server_hangs_up(checks):
    server = SilentServer()
    try:
        with Run(env=TRACE) as run:
            game_cursor = cursor_image(run.display)
            connected = start_send(run, server) is not None
            checks.check("the send reaches the server", connected)
            told = wait_note(run, SENDING)
            checks.check("while the exchange runs a note says it is sending",
                         told[-1:] == [SENDING], repr(told))
            box = note_box(run.shot())
            checks.check("the note shows below the flags", box is not None)
            busy = cursor_image(run.display)
            checks.check("the pointer is the busy cursor meanwhile", busy != game_cursor,
                         f"{busy[:4]} against the game's {game_cursor[:4]}")
            # Past the time a note shows (3 s) from when the game drew this one.
            drawn = timed_notes(run)[-1][1]
            wait_for(lambda: time.time() > drawn + 3.5, timeout=10)
            checks.check("the note stays for as long as the exchange lasts",
                         notes(run)[-1:] == [SENDING] and note_box(run.shot()) == box,
                         repr(notes(run)))
            server.stop()  # the server hangs up
            told = wait_note(run, HUNG_UP)
            checks.check("then the note says the scores were not sent: the server hung up",
                         told[-1:] == [HUNG_UP], repr(told))
            back = wait_for(lambda: cursor_image(run.display) == game_cursor, timeout=5)
            checks.check("the game's own cursor comes back", back)
            checks.check("the game still runs", run.game.poll() is None, run.stderr())
    finally:
        server.stop()


def closing_the_window_during_a_send_ends_the_game(checks):
    server = SilentServer()
    try:
        with OpenboxRun() as run:
            connected = start_send(run, server) is not None
            checks.check("the send reaches the server", connected)
            run.click(centre(cross_hole(17)), settle=0)  # waits in the queue
            # openbox's close: WM_DELETE_WINDOW to the game
            code, took = exit_after(run, lambda: run.keys("alt+F4"))
            checks.check("the window manager's close during the send ends the game at once",
                         code == 0 and took < 5, f"exit code {code} after {took:.1f} s")
        for attempt in range(5):
            with Run() as run:
                start_send(run, server)
                run.click(centre(cross_hole(17)), settle=0)
                code, took = exit_after(run, lambda: close_request(run.display, run.wid))
                checks.check(f"a close request during the send, after a click on a hole "
                             f"({attempt + 1}): the game ends within 0.5 s",
                             code == 0 and took < 0.5, f"exit code {code} after {took:.2f} s")
    finally:
        server.stop()


def escape_stops_a_send(checks):
    server = SilentServer()
    try:
        with Run(env=TRACE) as run:
            board = start_send(run, server)
            checks.check("the send reaches the server", board is not None)
            wait_note(run, SENDING)
            run.xdotool("key", "Tab", "Right")  # dropped, not done after the send
            started = time.time()
            run.xdotool("key", "Escape")
            told = wait_note(run, NOT_SENT, timeout=5)
            took = timed_notes(run)[-1][1] - started
            checks.check("Escape ends the send within 0.5 s, and the note says the scores "
                         "were not sent", told[-2:] == [SENDING, NOT_SENT] and took < 0.5,
                         f"{told!r} after {took:.2f} s")
            alike = run.wait_like(board, PANELS_RECT)
            checks.check("the panels close as after a failed send", alike >= 0.98,
                         f"{alike:.2f}")
            checks.check("the game still runs", run.game.poll() is None, run.stderr())
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main([send_best_scores, a_refused_send_tells_it,
                   a_send_to_a_silent_server_leaves_the_window_painting,
                   a_send_shows_the_busy_cursor_until_the_server_hangs_up,
                   closing_the_window_during_a_send_ends_the_game, escape_stops_a_send],
                  tools=("openbox", "xprop")))
