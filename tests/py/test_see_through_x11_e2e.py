#!/usr/bin/python3
"""End to end: the window where a compositing manager runs on the X server, and where none does.

A compositing manager owns the screen's _NET_WM_CM_S0 selection; here a small
stand-in owns it, on an Xvfb (whose Composite extension offers a 32-bit
visual). Then the game's window has that 32-bit visual, and its own pixels,
read back from the X server, have alpha 0 (and colour 0) at every pixel outside
the window's shape and are opaque at every pixel inside it: in the first frame,
drawn whole in one pixmap, after a click redrew parts of it in bands, and at
factor 2; and the same through SDL's surface, where the server shares no
memory. The frame trace names each of those ways. Under a real compositing
manager (xcompmgr) the screen shows, inside the shape, the very pixels of the
window without one, and outside it what the compositor paints beneath. Without
the selection's owner the window keeps the screen's own 24-bit visual.
"""
import ctypes
import re
import subprocess
import sys

from PIL import ImageGrab

from e2e_support import CROSS_ICON, Run, main, shape_rectangles, wait_for, x_display

# Owns _NET_WM_CM_S0 for as long as it runs, as a compositing manager does;
# says "owned" once it does.
CM_STAND_IN = r"""
import ctypes, ctypes.util, sys, time
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
atom = x.XInternAtom(d, b"_NET_WM_CM_S0", 0)
x.XSetSelectionOwner(d, atom, w, 0)
x.XSync(d, 0)
print("owned" if x.XGetSelectionOwner(d, atom) == w else "refused", flush=True)
time.sleep(3600)
"""


def compositing_manager(run):
    """Starts the stand-in on the run's X server and waits until it owns the selection."""
    cm = run.spawn([sys.executable, "-c", CM_STAND_IN], stdout=subprocess.PIPE, text=True)
    if cm.stdout.readline().strip() != "owned":
        raise RuntimeError("the stand-in could not own _NET_WM_CM_S0")


def cm_owner(display):
    """The window that owns _NET_WM_CM_S0 on the display, or 0."""
    with x_display(display) as (x, dpy):
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetSelectionOwner.restype = ctypes.c_ulong
        x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        return x.XGetSelectionOwner(dpy, x.XInternAtom(dpy, b"_NET_WM_CM_S0", 0))


def xcompmgr(run):
    """Starts xcompmgr on the run's X server and waits until it owns the selection."""
    run.spawn(["xcompmgr"], stderr=subprocess.DEVNULL)
    if not wait_for(lambda: cm_owner(run.display), timeout=5):
        raise RuntimeError("xcompmgr did not own _NET_WM_CM_S0")


def window_pixels(display, wid, size):
    """The window's own pixels as the X server holds them, 32-bit numbers
    (alpha on top for a 32-bit visual), row by row."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                    ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                    ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int)]

    with x_display(display) as (x, dpy):
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        image = x.XGetImage(dpy, int(wid), 0, 0, size[0], size[1], 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise RuntimeError("the X server gave no image of the window")
        im = image.contents
        if im.bits_per_pixel != 32 or im.byte_order != 0:
            raise RuntimeError(f"an image of {im.bits_per_pixel} bits, byte order {im.byte_order}")
        data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        rows = [memoryview(data[y * im.bytes_per_line:(y + 1) * im.bytes_per_line]).cast("I")
                [:im.width] for y in range(im.height)]
        x.XFree(im.data)
        x.XFree(image)
        return rows


def inside_mask(rects, size):
    """Per row, a bytearray with 1 at each pixel inside the rectangles."""
    mask = [bytearray(size[0]) for _ in range(size[1])]
    for rx, ry, rw, rh in rects:
        for y in range(max(ry, 0), min(ry + rh, size[1])):
            mask[y][max(rx, 0):min(rx + rw, size[0])] = b"\1" * (min(rx + rw, size[0]) - max(rx, 0))
    return mask


def alpha_faults(rows, mask):
    """Pixels inside the shape that are not opaque, and outside it that are not 0."""
    inside_wrong = outside_wrong = 0
    for row, inside in zip(rows, mask):
        for px, ins in zip(row, inside):
            if ins:
                inside_wrong += (px >> 24) != 0xFF
            else:
                outside_wrong += px != 0
    return inside_wrong, outside_wrong


def depth(run):
    return int(re.search(r"Depth:\s+(\d+)", run.run(["xwininfo", "-id", run.wid])).group(1))


def paths(run):
    return re.findall(r"^tiberlund-trace canvas:(\S+)", run.stderr(), re.M)


def see_through_where_a_compositor_runs(checks):
    trace = {"TIBERLUND_TRACE_FRAMES": "1"}
    for scale, xvfb, first, later in ((1, (), "shm-pixmap", "shm-bands"),
                                      (2, (), "shm-pixmap", "shm-bands"),
                                      (1, ("-extension", "MIT-SHM"), "sdl-surface", "sdl-surface")):
        how = f"{scale}x, " + ("SDL's surface" if xvfb else "shared memory")
        screen = (1024, 768) if scale == 1 else (2560, 1600)
        run = Run(env=trace, scale=scale, screen=screen, xvfb=xvfb)
        run.prepare_x = compositing_manager
        with run:
            size = (592 * scale, 460 * scale)
            checks.check(f"{how}: the window has a 32-bit visual", depth(run) == 32,
                         f"depth {depth(run)}")
            checks.check(f"{how}: the trace tells of the visual with alpha",
                         "tiberlund-trace visual:alpha " in run.stderr())
            mask = inside_mask(shape_rectangles(run.display, run.wid), size)
            checks.check(f"{how}: the shape leaves the corners out",
                         not any(mask[y][x] for x, y in ((0, 0), (size[0] - 1, 0),
                                                         (0, size[1] - 1),
                                                         (size[0] - 1, size[1] - 1))))
            wait_for(lambda: paths(run), timeout=5)
            inside, outside = alpha_faults(window_pixels(run.display, run.wid, size), mask)
            checks.check(f"{how}, the first frame: opaque inside the shape, 0 outside it",
                         inside == 0 and outside == 0,
                         f"{inside} pixels inside not opaque, {outside} outside not 0")
            checks.check(f"{how}: the first frame went through {first}",
                         paths(run)[:1] == [first], f"{paths(run)[:3]}")
            drawn = len(paths(run))
            run.click(CROSS_ICON, settle=0.3)
            wait_for(lambda: len(paths(run)) > drawn, timeout=5)
            inside, outside = alpha_faults(window_pixels(run.display, run.wid, size), mask)
            checks.check(f"{how}, the Cross after a click: opaque inside, 0 outside",
                         inside == 0 and outside == 0,
                         f"{inside} pixels inside not opaque, {outside} outside not 0")
            checks.check(f"{how}: the frames after the click went through {later}",
                         paths(run)[drawn:] and set(paths(run)[drawn:]) == {later},
                         f"{paths(run)[drawn:]}")


def screen_after_the_click(run):
    """The screen after a click on the Cross icon, once two shots agree; and the window's shape."""
    run.click(CROSS_ICON, settle=0.3)
    last = [None]

    def still():
        now = ImageGrab.grab(xdisplay=run.display).convert("RGB")
        same = last[0] is not None and now.tobytes() == last[0].tobytes()
        last[0] = now
        return same
    wait_for(still, timeout=10, step=0.3)
    return last[0], shape_rectangles(run.display, run.wid)


def under_a_real_compositor(checks):
    with Run() as run:
        plain, shape = screen_after_the_click(run)
        origin = run.origin
    run = Run(env={"TIBERLUND_TRACE_FRAMES": "1"})
    run.prepare_x = xcompmgr
    with run:
        composited, _ = screen_after_the_click(run)
        checks.check("xcompmgr: the game took the visual with alpha",
                     "tiberlund-trace visual:alpha " in run.stderr())
        checks.check("xcompmgr: the window lies where it lies without it", run.origin == origin)
    mask = inside_mask(shape, (592, 460))
    beneath = composited.getpixel((0, 0))  # the compositor's root, far from the window
    a, b = plain.load(), composited.load()
    inside_wrong = outside_wrong = 0
    for y in range(460):
        for x in range(592):
            sx, sy = origin[0] + x, origin[1] + y
            if mask[y][x]:
                inside_wrong += a[sx, sy] != b[sx, sy]
            else:
                outside_wrong += b[sx, sy] != beneath
    checks.check("xcompmgr: inside the shape the pixels of the window without a compositor",
                 inside_wrong == 0, f"{inside_wrong} differ")
    checks.check("xcompmgr: outside the shape what the compositor paints beneath",
                 outside_wrong == 0, f"{outside_wrong} differ")


def opaque_where_none_runs(checks):
    with Run(env={"TIBERLUND_TRACE_FRAMES": "1"}) as run:
        checks.check("no compositing manager: the window keeps the 24-bit visual",
                     depth(run) == 24, f"depth {depth(run)}")
        checks.check("no compositing manager: the trace tells of no visual with alpha",
                     "visual:alpha" not in run.stderr())


if __name__ == "__main__":
    sys.exit(main([see_through_where_a_compositor_runs, under_a_real_compositor,
                   opaque_where_none_runs], tools=("xcompmgr",)))
