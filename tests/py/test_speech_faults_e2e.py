#!/usr/bin/python3
"""End to end: a speech server that answers nonsense never ends the game.

The game runs under Xvfb with speech on (V), pointed at a stand-in speech
server whose first connection answers the game's first command with a bad
reply: an empty line, a line of one digit (libspeechd ended the program at
either), a line of letters, binary bytes, or "200-" followed by bytes
without end. For each, the game must stay alive, answer a click, take the
next connection (the later ones are answered as speech-dispatcher answers)
and speak again. Under the endless reply its peak memory stays bounded; the
figures are printed for the record.
"""
import os
import shutil
import sys
import tempfile
import threading

from e2e_support import CROSS_ICON, Run, cross_hole, main, wait_for
from speech_support import SsipStandIn

BAD_REPLIES = [
    ("an empty line", b"\r\n"),
    ("a line of one digit", b"2\r\n"),
    ("letters for the code", b"abc OK\r\n"),
    ("binary bytes", b"\x00\xff\xfe\x80\r\n"),
    ("an endless line", None),
]
# How much more the game's peak memory may be under the endless reply.
MEMORY_MARGIN_KB = 16 * 1024


class FaultyStandIn(SsipStandIn):
    """The stand-in whose first connection answers its first command with
    `reply` (None: "200-" and then bytes without end) and nothing more."""

    def __init__(self, path, reply):
        super().__init__(path)
        self.reply = reply
        self.endless_sent = 0
        self._first = True
        self._first_lock = threading.Lock()

    def _serve(self, conn):
        with self._first_lock:
            first, self._first = self._first, False
        if not first:
            return super()._serve(conn)
        try:
            buf = b""
            while b"\r\n" not in buf:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                buf += chunk
            if self.reply is not None:
                conn.sendall(self.reply)
            else:
                conn.sendall(b"200-")
                block = b"x" * 65536
                while True:
                    conn.sendall(block)
                    self.endless_sent += len(block)
            while conn.recv(4096):
                pass
        except OSError:
            return
        finally:
            conn.close()


def peak_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def bad_replies(checks):
    for name, reply in BAD_REPLIES:
        folder = tempfile.mkdtemp(prefix="tiberlund-speech-faults-")
        server = FaultyStandIn(os.path.join(folder, "ssip.sock"), reply).start()
        try:
            env = {"SPEECHD_ADDRESS": "unix_socket:" + server.path,
                   "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
            with Run(env=env) as run:
                before = peak_kb(run.game.pid)
                run.xdotool("windowfocus", "--sync", run.wid)
                run.keys("v")
                wait_for(lambda: server.connections >= 1, timeout=5)
                # The bad reply has been read (or the endless one cut) once
                # the game is at its next try: keep asking until it speaks.

                def spoken_again():
                    if server.texts():
                        return True
                    run.keys("i")
                    return False
                again = wait_for(spoken_again, timeout=15, step=0.5)
                alive = run.game.poll() is None
                checks.check(f"{name}: the game is alive", alive, run.stderr()[-300:])
                if not alive:
                    continue
                checks.check(f"{name}: it speaks again on a new connection",
                             again and server.connections >= 2,
                             f"{server.connections} connections, said {server.texts()[:3]}")
                run.click(CROSS_ICON)
                seen = run.wait_shows("cross_peg", cross_hole(1), timeout=3)
                checks.check(f"{name}: a click starts the Cross", seen >= 0.98, f"{seen:.2f}")
                after = peak_kb(run.game.pid)
                if reply is None:
                    print(f"      the endless reply: {server.endless_sent} bytes sent before "
                          f"the game hung up; the game's peak memory {before} kB at the start, "
                          f"{after} kB after", flush=True)
                    checks.check(f"{name}: the game's peak memory stays within "
                                 f"{MEMORY_MARGIN_KB} kB of the start's",
                                 before is not None and after is not None
                                 and after - before < MEMORY_MARGIN_KB, f"{before} -> {after} kB")
        finally:
            server.close()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main([bad_replies]))
