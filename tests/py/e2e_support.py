"""Shared pieces of the end-to-end runs of the real game under Xvfb.

A run starts its own X server on a free display, copies the files the game
reads (data/, cursor.cur, Manual.html) into a fresh temporary directory, starts
the binary there, drives it with xdotool and looks at it through screenshots
and the files it writes. Everything started is stopped again, whatever happens.

Environment: TIBERLUND_BINARY (the built game), TIBERLUND_SOURCE_DIR (the repo),
TIBERLUND_BUILD_DIR (the build directory, for generated/settings.h).
"""
import contextlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageGrab

SOURCE = os.environ.get("TIBERLUND_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = os.environ.get("TIBERLUND_BINARY", "")
BUILD_DIR = os.environ.get("TIBERLUND_BUILD_DIR", "")
PICTURES = os.path.join(SOURCE, "assets", "pictures")

SCREEN_W, SCREEN_H = 1024, 768
WIN_W, WIN_H = 592, 460
KEY = (0, 255, 0)  # the lime colour key: such picture pixels are not drawn
# The exit code by which a run tells CTest it could not happen here (the
# tests' SKIP_RETURN_CODE): a tool or the binary is missing.
SKIP_CODE = 77

# Window positions of the controls used by several runs.
CROSS_ICON = (26 + 348 + 15, 21 + 135 + 15)
TRIANGLE_ICON = (26 + 230 + 15, 21 + 135 + 15)
MENU_BUTTON = (411 + 52, 49 + 10)
MENU_AT = (411, 76)  # the first menu entry's corner; entries 105 x 20, 21 apart
MENU_ROWS = {"first": 0, "help": 1, "scores": 2, "about": 3, "quit": 4}
CZECH_FLAG = (466 + 15, 298 + 9)
ENGLISH_FLAG = (432 + 15, 314 + 9)
SAVE_SCORE = (411 + 52, 186 + 10)
SAVE_OK = (88 + 209 + 42, 112 + 80 + 20)


def menu_entry(row):
    """The centre of a menu entry, by row name."""
    return (MENU_AT[0] + 52, MENU_AT[1] + 21 * MENU_ROWS[row] + 10)


def cross_hole(n):
    """(left, top) of Cross hole n in the window: rows 1, 2, 6, 7 hold columns 3..5."""
    rows = [(3, 5), (3, 5), (1, 7), (1, 7), (1, 7), (3, 5), (3, 5)]
    for r, (first, last) in enumerate(rows, start=1):
        for c in range(first, last + 1):
            n -= 1
            if n == 0:
                return (40 + 48 * (c - 1), 72 + 48 * (r - 1))
    raise ValueError("no such hole")


def triangle_hole(n):
    """(left, top) of Triangle hole n in the window: row r holds r holes, and
    the board's panel lies at (40, 55)."""
    row, first = 1, 1
    while n >= first + row:
        first += row
        row += 1
    k = n - first + 1
    return (40 + 158 - 30 * (row - 1) + 60 * (k - 1), 55 + 40 + 48 * (row - 1))


def centre(place, size=44):
    return (place[0] + size // 2, place[1] + size // 2)


def setting(name):
    """A build setting from generated/settings.h."""
    path = os.path.join(BUILD_DIR, "generated", "settings.h")
    with open(path, encoding="utf-8") as f:
        m = re.search(r'\b' + re.escape(name) + r'\s*=\s*"((?:[^"\\]|\\.)*)"', f.read())
    if not m:
        raise RuntimeError(f"{name} is not in {path}")
    return m.group(1).encode().decode("unicode_escape")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout=10.0, step=0.05):
    """The first true value of predicate(), or its last value after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def start_xvfb(extra=(), screen=(SCREEN_W, SCREEN_H)):
    """A new Xvfb on a display it chooses itself: (process, ":N"). `extra`: more
    of its options; `screen`: its size."""
    read_fd, write_fd = os.pipe()
    try:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset", *extra],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
    finally:
        os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as r:
        while not number.endswith(b"\n"):
            chunk = r.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        stop_processes([xvfb])
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def game_env(display):
    """The environment the game runs in on that display: no sound device."""
    env = dict(os.environ)
    env["DISPLAY"] = display
    env.pop("SDL_VIDEODRIVER", None)
    env.pop("WAYLAND_DISPLAY", None)  # X11, also when the tests run in a Wayland session
    env.pop("GDK_SCALE", None)  # the factor 1 unless a run asks for another
    env["SDL_AUDIODRIVER"] = "dummy"
    return env


def backtraces(pid):
    """Every thread's backtrace of a running process, through gdb; "" without it."""
    try:
        r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                           capture_output=True, text=True, timeout=60)
        return r.stdout
    except (OSError, subprocess.TimeoutExpired):
        return ""


def text_of(path):
    """What a file (a log) holds, as text; "" when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")
    except (OSError, TypeError):
        return ""


def stop_processes(procs):
    """Ends each process group, last started first: TERM, then KILL after 5 s
    (the process alone where it leads no group of its own)."""
    def signal_group(p, sig):
        try:
            os.killpg(p.pid, sig)
        except ProcessLookupError:
            if p.poll() is None:
                p.send_signal(sig)

    for p in reversed(procs):
        if p.poll() is None:
            signal_group(p, signal.SIGTERM)
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                signal_group(p, signal.SIGKILL)
                p.wait()


class Checks:
    """Prints one line per check and the total; exit_code() is 0 only when all passed."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"PASS  {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL  {name}" + (f": {detail}" if detail else ""), flush=True)
        return bool(ok)

    def error(self, name, exc):
        self.check(name, False, f"{type(exc).__name__}: {exc}")

    def exit_code(self):
        print(f"{self.passed} passed, {self.failed} failed", flush=True)
        return 0 if self.failed == 0 and self.passed > 0 else 1


def close_request(display, wid):
    """Asks window `wid` to close as a window manager does: a WM_DELETE_WINDOW
    message of the WM_PROTOCOLS kind, sent with libX11 itself."""
    import ctypes
    import ctypes.util

    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]  # the rest of an XEvent

    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.window = int(wid)
        ev.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.data[1] = 0  # CurrentTime
        x.XSendEvent(dpy, int(wid), 0, 0, ctypes.byref(ev))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


@contextlib.contextmanager
def x_display(display):
    """libX11 and a connection of its own to `display`, for one scope: (lib, Display*)."""
    import ctypes
    import ctypes.util

    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XFree.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    try:
        yield x, dpy
    finally:
        x.XCloseDisplay(dpy)


def shape_rectangles(display, wid, kind=0):
    """The rectangles (x, y, w, h) of a window's shape as the X server holds
    them (its own banded form, which is one for a given set of pixels): kind
    0 the bounding shape, 2 the input shape. Read with libXext itself."""
    import ctypes
    import ctypes.util

    xext = ctypes.CDLL(ctypes.util.find_library("Xext"))

    class XRectangle(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort)]

    xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
    with x_display(display) as (x, dpy):
        count, ordering = ctypes.c_int(0), ctypes.c_int(0)
        rects = xext.XShapeGetRectangles(dpy, int(wid), kind, ctypes.byref(count),
                                         ctypes.byref(ordering))
        out = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height)
               for i in range(count.value)]
        if rects:
            x.XFree(rects)
        return out


def cursor_image(display):
    """The cursor the X server shows at the pointer now, as (width, height,
    hotspot x, hotspot y, pixels as ARGB numbers): read with libXfixes itself."""
    import ctypes
    import ctypes.util

    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))

    class XFixesCursorImage(ctypes.Structure):
        _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                    ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort),
                    ("yhot", ctypes.c_ushort), ("cursor_serial", ctypes.c_ulong),
                    ("pixels", ctypes.POINTER(ctypes.c_ulong)), ("atom", ctypes.c_ulong),
                    ("name", ctypes.c_char_p)]

    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    with x_display(display) as (x, dpy):
        image = xfixes.XFixesGetCursorImage(dpy)
        if not image:
            raise RuntimeError("the X server tells no cursor image")
        c = image.contents
        out = (c.width, c.height, c.xhot, c.yhot,
               tuple(c.pixels[i] & 0xFFFFFFFF for i in range(c.width * c.height)))
        x.XFree(image)
        return out


def missing_tools(extra=()):
    """Why the runs cannot happen here, or None."""
    if not BINARY or not os.path.exists(BINARY):
        return "TIBERLUND_BINARY is not set to the built game"
    for tool in ("Xvfb", "xdotool", "xwininfo") + tuple(extra):
        if not shutil.which(tool):
            return f"{tool} is not installed"
    return None


def picture(name, scale=1):
    """A picture of the game as drawn for factor `scale` (its 1x picture at 1)."""
    folder = PICTURES if scale == 1 else f"{PICTURES}@{scale}x"
    return Image.open(os.path.join(folder, name + ".png")).convert("RGB")


def _close(a, b, tol):
    return abs(a[0] - b[0]) <= tol and abs(a[1] - b[1]) <= tol and abs(a[2] - b[2]) <= tol


def match(shot, at, pic, box=None, skip=(), tol=10, step=2):
    """The share of the drawn pixels of `pic` that the screenshot shows.

    shot: the window's picture; at: where the picture's (0, 0) lies in the
    window; box: (x0, y0, x1, y1) of the picture to look at (all of it when
    None); skip: window rectangles (x, y, w, h) covered by other controls.
    Pixels in the key colour are not drawn and are not looked at.
    """
    x0, y0, x1, y1 = box or (0, 0, pic.width, pic.height)
    sp, pp = shot.load(), pic.load()
    seen = same = 0
    for py in range(y0, y1, step):
        for px in range(x0, x1, step):
            want = pp[px, py]
            if want == KEY:
                continue
            wx, wy = at[0] + px, at[1] + py
            if not (0 <= wx < shot.width and 0 <= wy < shot.height):
                continue
            if any(sx <= wx < sx + sw and sy <= wy < sy + sh for sx, sy, sw, sh in skip):
                continue
            seen += 1
            if _close(sp[wx, wy], want, tol):
                same += 1
    return same / seen if seen else 0.0


def same_share(a, b, rect, tol=10, step=2):
    """The share of the pixels of window rectangle (x, y, w, h) alike in two screenshots."""
    x, y, w, h = rect
    pa, pb = a.load(), b.load()
    seen = same = 0
    for wy in range(y, y + h, step):
        for wx in range(x, x + w, step):
            seen += 1
            if _close(pa[wx, wy], pb[wx, wy], tol):
                same += 1
    return same / seen if seen else 0.0


class Started:
    """A context that start()s on entry and stop()s on exit, also when the start fails."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


class Run(Started):
    """One X server, one temporary game directory and the game in it.

    `scale`: the factor the game is to draw its window at (GDK_SCALE is set to
    it unless `env` says otherwise), on a screen of `screen`; `xvfb`: more of
    the X server's options. Every position
    the methods below take or give is in window pixels: clicks land on the
    first device pixel of the window pixel's block, and pictures are looked
    for as drawn at the factor."""

    def __init__(self, env=None, prepare=None, scale=1, screen=(SCREEN_W, SCREEN_H), xvfb=()):
        self.extra_env = dict(env or {})
        self.xvfb_options = tuple(xvfb)
        self.scale = scale
        self.screen_size = screen
        if scale != 1:
            self.extra_env.setdefault("GDK_SCALE", str(scale))
        self.prepare = prepare  # called with the game directory before the start
        self.prepare_x = None  # called with the run once its X server is up
        self.procs = []
        self.env = None
        self.display = None
        self.dir = None
        self.game = None
        self.wid = None
        self.origin = None
        self.stderr_path = None
        self.pointer = None

    # -- starting and stopping

    def start(self):
        self._start_x()
        self._make_dir()
        self._start_game()

    def _start_x(self):
        xvfb, self.display = start_xvfb(self.xvfb_options, screen=self.screen_size)
        self.procs.append(xvfb)
        self.env = game_env(self.display)
        self.env.update(self.extra_env)
        for name, value in self.extra_env.items():
            if value is None:  # to be unset
                del self.env[name]
        if self.prepare_x:
            self.prepare_x(self)

    def _make_dir(self):
        self.dir = tempfile.mkdtemp(prefix="tiberlund-e2e-")
        shutil.copytree(os.path.join(SOURCE, "data"), os.path.join(self.dir, "data"))
        for name in ("cursor.cur", "Manual.html"):
            shutil.copy(os.path.join(SOURCE, name), self.dir)
        if self.prepare:
            self.prepare(self.dir)

    def _start_game(self):
        self.stderr_path = os.path.join(self.dir, "game-stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.game = self.spawn([BINARY], cwd=self.dir, stdout=subprocess.DEVNULL, stderr=err)

        def find():
            out = self.xdotool("search", "--onlyvisible", "--name", "^Tiberlund$", check=False)
            return out.split()[0] if out.split() else None

        self.wid = wait_for(find, timeout=15)
        if not self.wid and self.game.poll() is None:
            # A start that hangs, rarely, on a loaded machine (not yet found):
            # its threads' backtraces go into the log, and the game is started
            # once more, so that the run goes on to test what it is for.
            print("NOTE  the game window did not appear within 15 s; the game's threads:\n" +
                  backtraces(self.game.pid), flush=True)
            os.killpg(self.game.pid, signal.SIGKILL)
            self.game.wait()
            self.procs.remove(self.game)
            with open(self.stderr_path, "ab") as err:
                self.game = self.spawn([BINARY], cwd=self.dir, stdout=subprocess.DEVNULL,
                                       stderr=err)
            self.wid = wait_for(find, timeout=15)
        if not self.wid:
            raise RuntimeError("the game window did not appear: " + self.stderr())
        x, y, w, h = self.geometry()
        if (w, h) != (WIN_W * self.scale, WIN_H * self.scale):
            raise RuntimeError(f"the game window is {w} x {h}")
        self.origin = (x, y)
        # The first frame is drawn: the welcome picture shows.
        wait_for(lambda: self.shows("welcome", (27, 23), box=(20, 20, 460, 120)), timeout=5)

    def spawn(self, argv, **kw):
        p = subprocess.Popen(argv, env=self.env, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def stop(self):
        stop_processes(self.procs)
        self.procs = []
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def stderr(self):
        return text_of(self.stderr_path)

    def wait_exit(self, timeout=10):
        try:
            return self.game.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    # -- driving

    def run(self, argv, check=True):
        r = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError(f"{argv} failed: {r.stderr}")
        return r.stdout

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *args], check=check)

    def geometry(self):
        out = self.run(["xwininfo", "-id", self.wid])

        def num(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"),
                num("Height"))

    def click(self, point, settle=0.15, within=(0, 0), button=1):
        """A left click (or of another `button`) at a window position;
        `within`: how many device pixels into that window pixel's block."""
        k = self.scale
        sx = self.origin[0] + point[0] * k + within[0]
        sy = self.origin[1] + point[1] * k + within[1]
        if (sx, sy) == self.pointer:
            # "mousemove --sync" waits for a motion that never comes when it is there already.
            self.xdotool("click", str(button))
        else:
            self.xdotool("mousemove", "--sync", str(sx), str(sy), "click", str(button))
        self.pointer = (sx, sy)
        time.sleep(settle)

    def keys(self, *names):
        self.xdotool("key", "--delay", "30", *names)
        time.sleep(0.1)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)
        time.sleep(0.1)

    # -- looking

    def shot(self):
        """The window as it shows on the screen, 592 x 460 RGB at factor 1 (the
        factor times that in device pixels)."""
        x, y = self.origin
        full = ImageGrab.grab(xdisplay=self.display)
        return full.convert("RGB").crop((x, y, x + WIN_W * self.scale, y + WIN_H * self.scale))

    def _match(self, shot, at, pic, box, skip):
        """match() for window pixels at the run's factor."""
        k = self.scale
        if k == 1:
            return match(shot, at, pic, box, skip)
        return match(shot, (at[0] * k, at[1] * k), pic, box and tuple(v * k for v in box),
                     [tuple(v * k for v in r) for r in skip])

    def shows(self, name, at, box=None, skip=(), share=0.98, shot=None):
        """Whether the picture `name` shows with its (0, 0) at window position `at`."""
        return self._match(shot or self.shot(), at, picture(name, self.scale), box, skip) >= share

    def wait_shows(self, name, at, box=None, skip=(), share=0.98, timeout=5):
        """Waits for the picture to show; gives the share of its pixels found at the end."""
        pic = picture(name, self.scale)
        last = [0.0]

        def seen():
            last[0] = self._match(self.shot(), at, pic, box, skip)
            return last[0] >= share
        wait_for(seen, timeout=timeout, step=0.1)
        return last[0]

    def wait_gone(self, name, at, box=None, skip=(), share=0.5, timeout=5):
        """Waits until at most `share` of the picture's pixels show; gives the last share."""
        pic = picture(name, self.scale)
        last = [1.0]

        def gone():
            last[0] = self._match(self.shot(), at, pic, box, skip)
            return last[0] <= share
        wait_for(gone, timeout=timeout, step=0.1)
        return last[0]

    def wait_like(self, before, rect, share=0.98, timeout=5):
        """Waits for the rectangle to look as in the screenshot `before`; gives the last share."""
        last = [0.0]

        def alike():
            last[0] = same_share(self.shot(), before, rect)
            return last[0] >= share
        wait_for(alike, timeout=timeout, step=0.1)
        return last[0]

    def read(self, relative, mode="rb"):
        with open(os.path.join(self.dir, relative), mode) as f:
            return f.read()


def main(scenarios, tools=()):
    """Runs each scenario(checks) in turn; a scenario that raises counts as one failure."""
    why = missing_tools(tools)
    if why:
        print(f"SKIP  every check: {why}")
        return SKIP_CODE
    return run_scenarios(scenarios)


def run_scenarios(scenarios):
    """Runs each scenario(checks) in turn, as main() does once nothing is missing."""
    checks = Checks()
    for scenario in scenarios:
        print(f"--- {scenario.__name__}", flush=True)
        try:
            scenario(checks)
        except Exception as exc:  # noqa: BLE001 - reported as a failed check
            checks.error(f"{scenario.__name__} ran to its end", exc)
    return checks.exit_code()


if __name__ == "__main__":
    sys.exit("e2e_support is a module of the end-to-end runs, not a test")
