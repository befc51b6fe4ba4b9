"""Speech for the end-to-end runs: a stand-in speech server that speaks SSIP
(speech-dispatcher's text protocol) on a Unix socket and records what it is
told, and the real speech-dispatcher daemon started on a private socket with
a configuration of its own, whose output module writes what it is to say to a
file instead of a sound card.

Point the game at either with SPEECHD_ADDRESS=unix_socket:<path>.
"""
import os
import shutil
import socket
import subprocess
import threading
import time


class SsipStandIn:
    """A speech server on a Unix socket: every connection is answered as
    speech-dispatcher answers (2xx replies), and what it is told is kept in
    `events`, in order: ("language", code), ("cancel",), ("speak", text,
    language, priority). close() ends every connection and stops listening; start()
    listens again on the same path."""

    def __init__(self, path):
        self.path = path
        self.events = []
        self.connections = 0
        self._lock = threading.Lock()
        self._listener = None
        self._clients = []
        self._threads = []

    def start(self):
        if os.path.exists(self.path):
            os.unlink(self.path)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(self.path)
        listener.listen(4)
        self._listener = listener
        t = threading.Thread(target=self._accept, args=(listener,), daemon=True)
        t.start()
        self._threads.append(t)
        return self

    def close(self):
        listener, self._listener = self._listener, None
        if listener:
            try:
                listener.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            listener.close()
        with self._lock:
            clients, self._clients = self._clients, []
        for c in clients:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            c.close()
        if os.path.exists(self.path):
            os.unlink(self.path)
        for t in self._threads:
            t.join(timeout=2)
        self._threads = []

    def spoken(self):
        """The texts said so far, each with its language: [(text, "cs"), ...]."""
        with self._lock:
            return [(e[1], e[2]) for e in self.events if e[0] == "speak"]

    def texts(self):
        return [t for t, _ in self.spoken()]

    def _accept(self, listener):
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            with self._lock:
                self._clients.append(conn)
                self.connections += 1
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            t.start()
            self._threads.append(t)

    def _record(self, *event):
        with self._lock:
            self.events.append(event)

    def _serve(self, conn):
        language = "en"
        priority = "text"
        buf = b""
        data = None  # the lines of a text being received
        try:
            while True:
                chunk = conn.recv(4096)
                if not chunk:
                    return
                buf += chunk
                while b"\r\n" in buf:
                    line, buf = buf.split(b"\r\n", 1)
                    text = line.decode("utf-8", "replace")
                    if data is not None:
                        if text == ".":
                            self._record("speak", "\n".join(data), language, priority)
                            data = None
                            conn.sendall(b"225-1\r\n225 OK MESSAGE QUEUED\r\n")
                        else:
                            data.append(text[1:] if text.startswith("..") else text)
                        continue
                    words = text.split()
                    head = [w.upper() for w in words[:3]]
                    if head[:1] == ["SPEAK"]:
                        data = []
                        conn.sendall(b"230 OK RECEIVING DATA\r\n")
                    elif head[:1] == ["CANCEL"]:
                        self._record("cancel")
                        conn.sendall(b"210 OK CANCELED\r\n")
                    elif head[:3] == ["SET", "SELF", "LANGUAGE"] and len(words) > 3:
                        language = words[3]
                        self._record("language", language)
                        conn.sendall(b"201 OK LANGUAGE SET\r\n")
                    elif head[:3] == ["SET", "SELF", "PRIORITY"] and len(words) > 3:
                        priority = words[3].lower()
                        conn.sendall(b"202 OK PRIORITY SET\r\n")
                    elif head[:1] == ["QUIT"]:
                        conn.sendall(b"231 HAPPY HACKING\r\n")
                        return
                    else:
                        conn.sendall(b"200 OK\r\n")
        except OSError:
            return
        finally:
            conn.close()


MODULE_CONF = """\
GenericExecuteSynth "echo \\'$LANGUAGE|$DATA\\' >> {said}"
GenericLanguage "cs" "cs" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "cs" "MALE1" "cs"
AddVoice "en" "MALE1" "en"
"""

SPEECHD_CONF = """\
LogLevel 4
LogDir "{logs}"
Timeout 0
AudioOutputMethod "libao"
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
"""


class SpeechDaemon:
    """The real speech-dispatcher on a socket of its own, with its own
    configuration directory and logs; its output module (Debian's generic
    module) appends "language|text" for each text it is to say to `said`."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = os.path.join(folder, "speechd.sock")
        self.said = os.path.join(folder, "said.txt")
        self.logs = os.path.join(folder, "logs")
        self.proc = None

    @staticmethod
    def missing():
        if not shutil.which("speech-dispatcher"):
            return "speech-dispatcher is not installed"
        if not os.path.exists("/usr/lib/speech-dispatcher-modules/sd_generic"):
            return "speech-dispatcher's generic output module is not installed"
        return None

    def start(self):
        conf = os.path.join(self.folder, "conf")
        os.makedirs(os.path.join(conf, "modules"), exist_ok=True)
        os.makedirs(self.logs, exist_ok=True)
        with open(os.path.join(conf, "speechd.conf"), "w") as f:
            f.write(SPEECHD_CONF.format(logs=self.logs))
        with open(os.path.join(conf, "modules", "record.conf"), "w") as f:
            f.write(MODULE_CONF.format(said=self.said))
        self.proc = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--config-dir", conf,
             "--communication-method", "unix_socket", "--socket-path", self.socket,
             "--timeout", "0", "--log-dir", self.logs],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        end = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if self.proc.poll() is not None or time.monotonic() > end:
                self.stop()
                raise RuntimeError("speech-dispatcher did not start: " + self.log())
            time.sleep(0.05)
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def lines(self):
        """What the output module was given: [(language, text), ...]."""
        try:
            with open(self.said, encoding="utf-8", errors="replace") as f:
                return [tuple(line.rstrip("\n").split("|", 1)) for line in f if "|" in line]
        except OSError:
            return []

    def log(self):
        try:
            with open(os.path.join(self.logs, "speech-dispatcher.log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""
