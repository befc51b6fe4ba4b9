"""Shared pieces of the end-to-end runs of the real game in a headless Wayland compositor.

A run starts its own sway (headless, pixman renderer, no input devices) with a
small configuration of its own: one output of a chosen size and scale, a plain
background colour, no bar, every window floating and without a border, and
Xwayland on or off. sway refuses to run as root, so when the tests run as
root, sway, the game and every client run as an unprivileged user of their own
(`tiberlund-test`, made once), each run with a private XDG_RUNTIME_DIR and a
game directory that user can write. Input goes through a virtual pointer (the
wlroots virtual-pointer protocol, spoken here directly) and wtype's virtual
keyboard; grim takes the screenshots; sway's tree tells where a window lies.
Everything started is stopped again, whatever happens.

    with Compositor(size=(1024, 768), scale=2, xwayland=True) as wl:
        with Game(wl, env=THROUGH_XWAYLAND) as game:
            game.click((100, 80))
            picture = game.shot()

Positions the Compositor takes and gives are in the output layout's logical
pixels (sway's own), over all its outputs (add_output() adds one); the Game's
are in window pixels of the 592 x 460 layout.
"""
import contextlib
import fcntl
import io
import json
import os
import pwd
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image

import e2e_support
from e2e_support import BINARY, SKIP_CODE, WIN_H, WIN_W, stop_processes, text_of, wait_for

TEST_USER = "tiberlund-test"
BACKGROUND = (0x33, 0x66, 0x99)  # the output's colour, where no window is
# The game's environment for X11 through Xwayland, with no way to Wayland.
THROUGH_XWAYLAND = {"SDL_VIDEODRIVER": "x11", "WAYLAND_DISPLAY": None}
BTN_LEFT, BTN_RIGHT, BTN_MIDDLE = 0x110, 0x111, 0x112  # linux/input-event-codes.h
BUTTONS = {"button1": BTN_LEFT, "button2": BTN_MIDDLE, "button3": BTN_RIGHT,
           1: BTN_LEFT, 2: BTN_MIDDLE, 3: BTN_RIGHT}


def missing_tools(extra=(), binary=True):
    """Why a compositor run cannot happen here, or None."""
    if binary and (not BINARY or not os.path.exists(BINARY)):
        return "TIBERLUND_BINARY is not set to the built game"
    for tool in ("sway", "swaymsg", "grim", "wtype") + tuple(extra):
        if not shutil.which(tool):
            return f"{tool} is not installed"
    if os.geteuid() == 0 and not shutil.which("useradd"):
        return "useradd is not installed (sway needs a user other than root)"
    return None


# -- the user sway and the game run as


def test_user():
    """(uid, gid, name) to run sway and its clients as: this process's own
    unless it is root, else the tests' unprivileged user, made here once."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid(), pwd.getpwuid(os.getuid()).pw_name
    # Several tests may start at once: one makes the user, the others wait.
    with open("/run/lock/tiberlund-test-user.lock" if os.path.isdir("/run/lock")
              else "/tmp/tiberlund-test-user.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            entry = pwd.getpwnam(TEST_USER)
        except KeyError:
            subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                            "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
                            TEST_USER], check=True, capture_output=True)
            entry = pwd.getpwnam(TEST_USER)
    return entry.pw_uid, entry.pw_gid, TEST_USER


def own_tree(path, uid, gid):
    """Gives a directory and everything in it to the user."""
    if os.geteuid() != 0:
        return
    for root, dirs, files in os.walk(path):
        os.chown(root, uid, gid)
        for name in dirs + files:
            os.chown(os.path.join(root, name), uid, gid, follow_symlinks=False)


# -- the wlroots virtual pointer, spoken over the Wayland socket directly


class VirtualPointer:
    """A pointer device of the compositor's seat, through
    zwlr_virtual_pointer_manager_v1: while it lives the seat has a pointer, so
    clients (Xwayland too) get pointer events. Each call returns once the
    compositor has handled it (a wl_display.sync round trip)."""

    def __init__(self, socket_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(socket_path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.globals = {}
        registry = self._new_id()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        self.registry = registry
        self.roundtrip()
        if "zwlr_virtual_pointer_manager_v1" not in self.globals:
            raise RuntimeError("the compositor offers no zwlr_virtual_pointer_manager_v1")
        manager = self._bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self._new_id()
        # create_virtual_pointer(seat: null, the default seat; id)
        self._send(manager, 0, struct.pack("<II", 0, self.pointer))
        self.roundtrip()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, obj, opcode, body=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(body)) << 16) | opcode) + body)

    @staticmethod
    def _string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def _bind(self, interface, version):
        name, offered = self.globals[interface]
        obj = self._new_id()
        self._send(self.registry, 0, struct.pack("<I", name) + self._string(interface)
                   + struct.pack("<II", min(version, offered), obj))
        return obj

    def roundtrip(self):
        """Sends wl_display.sync and reads events until its callback is done."""
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size, opcode = word >> 16, word & 0xFFFF
                if len(self.buffer) < size:
                    break
                body, self.buffer = self.buffer[8:size], self.buffer[size:]
                if obj == 1 and opcode == 0:  # wl_display.error
                    _, code, length = struct.unpack_from("<III", body)
                    raise RuntimeError(f"Wayland error {code}: {body[12:12 + length - 1]!r}")
                if obj == self.registry and opcode == 0:  # wl_registry.global
                    name, length = struct.unpack_from("<II", body)
                    interface = body[8:8 + length - 1].decode()
                    (version,) = struct.unpack_from("<I", body, 8 + length + (-length % 4))
                    self.globals[interface] = (name, version)
                if obj == callback and opcode == 0:  # wl_callback.done
                    return
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk

    @staticmethod
    def _ms():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move(self, x, y, extent):
        """To layout position (x, y) of a layout of extent (w, h)."""
        self._send(self.pointer, 1, struct.pack("<IIIII", self._ms(), int(x), int(y),
                                                int(extent[0]), int(extent[1])))
        self._send(self.pointer, 4)  # frame
        self.roundtrip()

    def button(self, code, pressed):
        self._send(self.pointer, 2, struct.pack("<III", self._ms(), code, 1 if pressed else 0))
        self._send(self.pointer, 4)
        self.roundtrip()

    def scroll(self, steps):
        """A wheel turn of `steps` notches (positive: down)."""
        self._send(self.pointer, 5, struct.pack("<I", 0))  # axis_source: wheel
        self._send(self.pointer, 7, struct.pack("<IIiI", self._ms(), 0, steps * 10 * 256,
                                                 steps & 0xFFFFFFFF))  # axis_discrete
        self._send(self.pointer, 4)
        self.roundtrip()

    def close(self):
        with contextlib.suppress(OSError):
            self._send(self.pointer, 8)  # destroy
            self.roundtrip()
        self.sock.close()


# -- the compositor


def write_empty_cursor_theme(folder):
    """An Xcursor theme whose cursors are one see-through pixel: the pixman
    renderer draws the compositor's own pointer into the output, and so into
    every screenshot (a client's own cursor, set over its window, still shows)."""
    image = struct.pack("<IIIIIIIII", 36, 0xFFFD0002, 1, 1, 1, 1, 0, 0, 0) + b"\0\0\0\0"
    data = (b"Xcur" + struct.pack("<III", 16, 0x10000, 1)
            + struct.pack("<III", 0xFFFD0002, 1, 28) + image)
    cursors = os.path.join(folder, "tiberlund-none", "cursors")
    os.makedirs(cursors, exist_ok=True)
    for name in ("default", "left_ptr", "text", "xterm", "pointer", "hand2", "grabbing",
                 "move", "fleur", "wait", "watch", "progress", "not-allowed", "crosshair"):
        with open(os.path.join(cursors, name), "wb") as f:
            f.write(data)


SWAY_CONFIG = """\
output * resolution {w}x{h} position 0 0 scale {scale} bg #{bg} solid_color
xwayland {xwayland}
default_border none
default_floating_border none
focus_follows_mouse no
for_window [app_id=".*"] floating enable
for_window [class=".*"] floating enable
seat seat0 xcursor_theme tiberlund-none 24
exec printenv DISPLAY > "{runtime}/x-display"
"""


class Compositor(e2e_support.Started):
    """One headless sway: `size` the output's mode in device pixels, `scale` its
    scale (sway's layout is size / scale logical pixels), `background` its
    colour, `xwayland` whether X clients get an Xwayland server."""

    def __init__(self, size=(1024, 768), scale=1, xwayland=False, background=BACKGROUND):
        self.size = tuple(size)
        self.scale = scale
        self.xwayland = xwayland
        self.background = tuple(background)
        self.procs = []
        self.runtime = None
        self.display = None  # Xwayland's DISPLAY, when it runs
        self.pointer = None
        self.position = None
        self.extent = None  # the layout of all outputs, which the pointer spans
        self.uid, self.gid, self.user = test_user()

    @property
    def layout(self):
        """The output's size in layout (logical) pixels."""
        return (round(self.size[0] / self.scale), round(self.size[1] / self.scale))

    def env(self, extra=None):
        """The environment of a client of this compositor: Wayland, and X
        through Xwayland when it runs. `extra`: names to set, or to unset
        with None."""
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.runtime,
            "XDG_RUNTIME_DIR": self.runtime,
            "WAYLAND_DISPLAY": "wayland-1",
            "SWAYSOCK": os.path.join(self.runtime, "sway-ipc.sock"),
            "LANG": os.environ.get("LANG", "C.UTF-8"),
        }
        if self.display:
            env["DISPLAY"] = self.display
        for name, value in (extra or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def start(self):
        self.runtime = tempfile.mkdtemp(prefix="tiberlund-wl-")
        os.chmod(self.runtime, 0o700)
        write_empty_cursor_theme(os.path.join(self.runtime, "icons"))
        config = os.path.join(self.runtime, "sway.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(SWAY_CONFIG.format(w=self.size[0], h=self.size[1], scale=self.scale,
                                       bg="%02x%02x%02x" % self.background,
                                       xwayland="force" if self.xwayland else "disable",
                                       runtime=self.runtime))
        own_tree(self.runtime, self.uid, self.gid)
        if self.xwayland:
            # Made by root for everyone, as on a desktop, before Xwayland makes it its own.
            with contextlib.suppress(FileExistsError):
                os.mkdir("/tmp/.X11-unix")
                os.chmod("/tmp/.X11-unix", 0o1777)  # whatever the umask
        env = self.env({"WAYLAND_DISPLAY": None, "WLR_BACKENDS": "headless",
                        "XCURSOR_PATH": os.path.join(self.runtime, "icons"),
                        "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
                        "WLR_HEADLESS_OUTPUTS": "1"})
        self.sway_log = os.path.join(self.runtime, "sway.log")
        with open(self.sway_log, "wb") as log:
            self.sway = self.spawn(["sway", "-c", config], env=env, stdout=log, stderr=log)
        if not wait_for(lambda: self._answers() or self.sway.poll() is not None, timeout=15):
            raise RuntimeError("sway did not answer: " + self.log()[-2000:])
        if self.sway.poll() is not None:
            raise RuntimeError("sway ended: " + self.log()[-2000:])
        out = self.outputs()[0]
        self.position = (out["rect"]["x"], out["rect"]["y"])
        if (out["rect"]["width"], out["rect"]["height"]) != self.layout:
            raise RuntimeError(f"the output is {out['rect']}, not {self.layout}")
        self.extent = self.layout
        if self.xwayland:
            self._wait_xwayland()
        self.pointer = VirtualPointer(os.path.join(self.runtime, "wayland-1"))
        self.park()
        # A keyboard for the seat's whole life: a client (Xwayland most of all)
        # that sees a keyboard come and go with each wtype misses its first keys.
        self.keyboard = self.spawn(["wtype", "-s", "86400000"])
        if not wait_for(lambda: any(d["type"] == "keyboard" for seat in self.swaymsg(
                "-t", "get_seats") for d in seat["devices"]), timeout=5):
            raise RuntimeError("wtype's keyboard did not join the seat")

    def _answers(self):
        # sway names its socket after its pid; a link gives it a name of our own.
        link = os.path.join(self.runtime, "sway-ipc.sock")
        if not os.path.exists(link):
            found = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")
                     and n.endswith(".sock") and n != "sway-ipc.sock"]
            if not found:
                return False
            os.symlink(found[0], link)
        r = self.run(["swaymsg", "-t", "get_outputs"], check=False)
        return r.returncode == 0 and '"HEADLESS-' in r.stdout

    def _wait_xwayland(self):
        path = os.path.join(self.runtime, "x-display")
        wait_for(lambda: os.path.exists(path) and open(path, encoding="utf-8").read().strip(),
                 timeout=10)
        with open(path, encoding="utf-8") as f:
            self.display = f.read().strip()
        if not self.display:
            raise RuntimeError("sway started no Xwayland: " + self.log()[-2000:])
        # Its window manager is at work once it has marked the root window.
        if not wait_for(lambda: "window id" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout, timeout=15):
            raise RuntimeError("Xwayland's window manager did not start: " + self.log()[-2000:])

    def spawn(self, argv, env=None, cwd=None, **kw):
        """A process as the compositor's user, stopped with the compositor."""
        p = subprocess.Popen(argv, env=env or self.env(), cwd=cwd, start_new_session=True,
                             **self._as_user(), **kw)
        self.procs.append(p)
        return p

    def _as_user(self):
        if os.geteuid() != 0:
            return {}
        return {"user": self.uid, "group": self.gid, "extra_groups": []}

    def runnable(self, program, folder):
        """`program` if the compositor's user may run it where it lies, else a
        copy of it in `folder` (a checkout under /root is closed to that user)."""
        if self.run(["test", "-x", program], check=False).returncode == 0:
            return program
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copy(program, copy)
        own_tree(folder, self.uid, self.gid)
        return copy

    def run(self, argv, check=True, env=None, binary=False, timeout=30):
        """Runs a client to its end as the compositor's user; its output."""
        r = subprocess.run(argv, env=env or self.env(), capture_output=True, text=not binary,
                           timeout=timeout, **self._as_user())
        if check and r.returncode != 0:
            raise RuntimeError(f"{argv} failed: {r.stderr}")
        return r

    def stop(self):
        if self.pointer:
            with contextlib.suppress(Exception):
                self.pointer.close()
            self.pointer = None
        stop_processes(self.procs)
        self.procs = []
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None

    def log(self):
        return text_of(getattr(self, "sway_log", None))

    # -- asking sway

    def swaymsg(self, *args):
        """A sway command or query; its JSON answer."""
        return json.loads(self.run(["swaymsg", "-r", *args]).stdout or "null")

    def outputs(self):
        return self.swaymsg("-t", "get_outputs")

    def tree(self):
        return self.swaymsg("-t", "get_tree")

    def windows(self):
        """Every window (view) in sway's tree, as its tree node."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and (
                    node.get("pid") or node.get("window") or node.get("app_id")):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return found

    def find_window(self, name=None, app_id=None, x_class=None, pid=None):
        """The first window whose title, app_id, X class or pid is the one asked for."""
        for node in self.windows():
            props = node.get("window_properties") or {}
            if ((name is None or node.get("name") == name)
                    and (app_id is None or node.get("app_id") == app_id)
                    and (x_class is None or props.get("class") == x_class)
                    and (pid is None or node.get("pid") == pid)):
                return node
        return None

    def wait_window(self, timeout=15, **which):
        return wait_for(lambda: self.find_window(**which), timeout=timeout, step=0.1)

    def window(self, name):
        """(its (x, y, w, h) in the layout, its node of sway's tree) of the
        window of that title; (None, None) while there is none."""
        node = self.find_window(name=name)
        return (self.content_rect(node), node) if node else (None, None)

    @staticmethod
    def content_rect(node):
        """(x, y, w, h) of a window's own pixels in the layout."""
        r, w = node["rect"], node.get("window_rect") or {"x": 0, "y": 0}
        return (r["x"] + w["x"], r["y"] + w["y"], w.get("width", r["width"]),
                w.get("height", r["height"]))

    # -- looking

    def screenshot(self, region=None, scale=None):
        """What the output shows, as RGB (grim; at the output's scale unless
        `scale` says another). `region`: (x, y, w, h) in the layout."""
        argv = ["grim", "-t", "ppm"]
        if scale is not None:
            argv += ["-s", str(scale)]
        if region:
            x, y, w, h = region
            argv += ["-g", f"{x},{y} {w}x{h}"]
        data = self.run(argv + ["-"], binary=True).stdout
        return Image.open(io.BytesIO(data)).convert("RGB")

    # -- driving

    def add_output(self, size, scale=1, position=None):
        """One more headless output: `size` its mode in device pixels, at
        `scale`, its top-left corner at `position` in the layout (by default
        right of the others). Its name (HEADLESS-2, ...)."""
        before = {o["name"] for o in self.outputs()}
        self.swaymsg("create_output")
        name = wait_for(lambda: ({o["name"] for o in self.outputs()} - before or {None}).pop(),
                        timeout=5)
        if not name:
            raise RuntimeError("sway made no output")
        at = position or (self.extent[0], 0)
        self.swaymsg("output", name, "mode", f"{size[0]}x{size[1]}", "scale", str(scale),
                     "position", str(at[0]), str(at[1]))
        rects = [o["rect"] for o in self.outputs() if o.get("active")]
        self.extent = (max(r["x"] + r["width"] for r in rects),
                       max(r["y"] + r["height"] for r in rects))
        return name

    def move(self, x, y):
        """The pointer to layout position (x, y), on whichever output."""
        self.pointer.move(x, y, self.extent)

    def park(self):
        """The pointer to the output's bottom-right corner, out of the way."""
        self.move(self.layout[0] - 1, self.layout[1] - 1)

    def press(self, button=1):
        self.pointer.button(BUTTONS.get(button, button), True)

    def release(self, button=1):
        self.pointer.button(BUTTONS.get(button, button), False)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def cursor(self, *args):
        """sway's own seat cursor command: ("set", X, Y), ("press", "button1"), ..."""
        return self.swaymsg("seat", "seat0", "cursor", *map(str, args))

    def type(self, text, delay_ms=20):
        """Types text with wtype's virtual keyboard."""
        self.run(["wtype", "-d", str(delay_ms), "--", text])

    def keys(self, *names, delay_ms=20):
        """Presses keys by name, xdotool-like: "Return", "ctrl+z", "shift+Tab"."""
        mods = {"ctrl": "ctrl", "control": "ctrl", "shift": "shift", "alt": "alt",
                "super": "logo", "logo": "logo"}
        argv = ["wtype", "-d", str(delay_ms)]
        for name in names:
            *held, key = name.split("+")
            held = [mods[m.lower()] for m in held]
            for m in held:
                argv += ["-M", m]
            argv += ["-k", key]
            for m in reversed(held):
                argv += ["-m", m]
        self.run(argv)


WESTON_CONFIG = """\
[core]
xwayland=true
idle-time=0
[shell]
background-color=0xff{bg}
panel-position=none
locking=false
startup-animation=none
"""


class Weston(Compositor):
    """One headless weston (pixman renderer, its desktop shell, Xwayland on)
    of one output of `size`, at scale 1, for X clients: weston offers no
    virtual pointer, and SDL's Wayland driver wants a seat that its headless
    backend does not have. Screenshots through weston-screenshooter, which
    weston's --debug lets any client take; windows are found with xwininfo.
    The driving and sway's tree of Compositor are not there."""

    def __init__(self, size=(1024, 768), background=BACKGROUND):
        super().__init__(size=size, scale=1, xwayland=True, background=background)

    def start(self):
        self.runtime = tempfile.mkdtemp(prefix="tiberlund-weston-")
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(WESTON_CONFIG.format(bg="%02x%02x%02x" % self.background))
        own_tree(self.runtime, self.uid, self.gid)
        self.sway_log = os.path.join(self.runtime, "weston.log")
        with open(self.sway_log, "wb") as log:
            self.sway = self.spawn(
                ["weston", "--backend=headless-backend.so", "--use-pixman",
                 f"--width={self.size[0]}", f"--height={self.size[1]}", "-c", config,
                 "--socket=wayland-1", "--debug"],
                env=self.env({"WAYLAND_DISPLAY": None}), stdout=log, stderr=log)

        def listening():
            found = re.search(r"xserver listening on display (:\d+)", self.log())
            return found.group(1) if found else self.sway.poll() is not None
        self.display = wait_for(listening, timeout=15)
        if not isinstance(self.display, str):
            self.display = None
            raise RuntimeError("weston started no Xwayland: " + self.log()[-2000:])
        self.position, self.extent = (0, 0), self.size
        # Xwayland starts at its first client; its window manager is at work
        # once it has marked the root window.
        if not wait_for(lambda: "window id" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout, timeout=15):
            raise RuntimeError("weston's Xwayland window manager did not start: "
                               + self.log()[-2000:])

    def screenshot(self, region=None, scale=None):
        before = set(os.listdir(self.runtime))
        subprocess.run(["weston-screenshooter"], env=self.env(), cwd=self.runtime,
                       capture_output=True, timeout=30, **self._as_user())
        new = sorted(n for n in set(os.listdir(self.runtime)) - before if n.endswith(".png"))
        if not new:
            raise RuntimeError("weston-screenshooter took no screenshot: " + self.log()[-500:])
        path = os.path.join(self.runtime, new[-1])
        image = Image.open(path).convert("RGB")
        os.remove(path)
        if region:
            x, y, w, h = region
            image = image.crop((x, y, x + w, y + h))
        return image

    def window(self, name):
        """(x, y, w, h) of the X window of that title, and no node of a tree."""
        out = self.run(["xwininfo", "-name", name], check=False).stdout

        def num(label):
            found = re.search(label + r":\s+(-?\d+)", out)
            return int(found.group(1)) if found else None
        box = (num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"),
               num("Height"))
        return (None if None in box else box), None


# -- the game in it


class Game(e2e_support.Run):
    """The game in a compositor, in a fresh directory of its own that the
    compositor's user can write, with the files it reads beside it.

    `env`: more of its environment (None unsets a name): THROUGH_XWAYLAND
    runs it on X11 through Xwayland; `scale`: the factor its pictures are
    drawn at (by default the output's scale, as on Wayland; GDK_SCALE's under
    Xwayland); `binary`: another build; `prepare`: called with the directory
    before the start. The methods take and give window pixels of the 592 x
    460 layout; those that only look (shows, wait_shows, wait_gone, wait_like,
    read, stderr, wait_exit) are e2e_support.Run's."""

    def __init__(self, compositor, env=None, scale=None, binary=None, prepare=None,
                 title="Tiberlund", wait_first_frame=True):
        super().__init__(prepare=prepare, scale=scale or compositor.scale)
        # Only what is asked for: no GDK_SCALE of the factor, as Run gives an X11 run.
        self.extra_env = {"SDL_AUDIODRIVER": "dummy", **(env or {})}
        self.wl = compositor
        self.binary = binary or BINARY
        self.title = title
        self.wait_first_frame = wait_first_frame
        self.node = None
        self.size = None

    # -- starting and stopping (e2e_support.Run's steps, in the compositor)

    def _start_x(self):
        self.env = self.wl.env(self.extra_env)

    def _make_dir(self):
        super()._make_dir()
        own_tree(self.dir, self.wl.uid, self.wl.gid)

    def spawn(self, argv, **kw):
        """A process as the compositor's user, in the game's directory."""
        kw.setdefault("cwd", self.dir)
        p = self.wl.spawn(argv, env=self.env, **kw)
        self.procs.append(p)
        return p

    def _start_game(self):
        self.stderr_path = os.path.join(self.dir, "game-stderr.txt")
        binary = self.wl.runnable(self.binary, self.dir)
        with open(self.stderr_path, "wb") as err:
            self.game = self.spawn([binary], stdout=subprocess.DEVNULL, stderr=err)
        if not wait_for(lambda: self.wl.window(self.title)[0], timeout=15, step=0.1):
            code = self.game.poll()
            raise RuntimeError("the game window did not appear"
                               + (f" (the game ended with code {code})" if code is not None else "")
                               + ": " + self.stderr())
        self.locate()
        if self.wait_first_frame:
            # The first frame is drawn: the welcome picture shows.
            wait_for(lambda: self.shows("welcome", (27, 23), box=(20, 20, 460, 120)),
                     timeout=5)

    @property
    def proc(self):
        return self.game

    def locate(self):
        """Reads the window's place and size from the compositor again (and
        under sway its node of sway's tree)."""
        box, node = self.wl.window(self.title)
        if box:
            self.node = node
            self.origin, self.size = box[:2], box[2:]
        return self.origin

    # -- driving, in window pixels

    def _layout(self, point):
        """The layout position of a window pixel."""
        kx, ky = self.size[0] / WIN_W, self.size[1] / WIN_H
        return (self.origin[0] + point[0] * kx, self.origin[1] + point[1] * ky)

    def move(self, point):
        self.wl.move(*self._layout(point))

    def click(self, point, settle=0.15, button=1):
        self.wl.click(*self._layout(point), button=button)
        time.sleep(settle)

    def drag(self, start, end, steps=8, settle=0.2):
        self.move(start)
        self.wl.press(1)
        for i in range(1, steps + 1):
            self.move((start[0] + (end[0] - start[0]) * i / steps,
                       start[1] + (end[1] - start[1]) * i / steps))
        self.wl.release(1)
        time.sleep(settle)

    def keys(self, *names):
        self.wl.keys(*names)
        time.sleep(0.1)

    def type(self, text):
        self.wl.type(text)
        time.sleep(0.1)

    # -- looking

    def shot(self):
        """The window as the output shows it, in the output's device pixels: at
        factor k (a native window at the output's scale k, or an X11 window
        drawn at k on an output of scale 1) its k times 592 x 460."""
        x, y = self.origin
        return self.wl.screenshot((x, y, self.size[0], self.size[1]))


def main(scenarios, tools=(), binary=True):
    """Runs each scenario(checks) in turn, as e2e_support.main does, skipping
    all of them when sway or its tools are missing."""
    why = missing_tools(tools, binary=binary)
    if why:
        print(f"SKIP  every check: {why}")
        return SKIP_CODE
    return e2e_support.run_scenarios(scenarios)


if __name__ == "__main__":
    sys.exit("wayland_support is a module of the compositor runs, not a test")
