#!/usr/bin/python3
"""End to end: the headless compositor the Wayland runs use, on its own.

sway starts with the output asked for (its size in the layout, its scale, its
colour everywhere no window is), Xwayland only when asked, a window shows in
sway's tree where grim sees it, the virtual pointer's click and wtype's keys
reach an X client through Xwayland, also on a second output of another scale
right of the first, and once the compositor is stopped
nothing it started is left.
"""
import os
import sys

from wayland_support import BACKGROUND, Compositor, main, wait_for

# xmessage's first button, from its window's top-left corner.
FIRST_BUTTON = (20, 49)


def colours(image):
    return {colour for _, colour in image.getcolors(maxcolors=1 << 16) or [(0, None)]}


def outputs(checks):
    for size, scale in (((1024, 768), 1), ((1600, 1200), 2)):
        with Compositor(size=size, scale=scale) as wl:
            out = wl.outputs()[0]
            layout = (size[0] // scale, size[1] // scale)
            checks.check(f"{scale}x: the output is {layout} in the layout, at scale {scale}",
                         (out["rect"]["width"], out["rect"]["height"]) == layout
                         and out["scale"] == scale, f"{out['rect']} at {out['scale']}")
            shot = wl.screenshot()
            checks.check(f"{scale}x: the screenshot is the output's {size} device pixels",
                         shot.size == size, f"{shot.size}")
            checks.check(f"{scale}x: the background colour everywhere",
                         colours(shot) == {BACKGROUND}, f"{list(colours(shot))[:4]}")
            checks.check(f"{scale}x: no Xwayland unless asked", wl.display is None
                         and "DISPLAY" not in wl.env())


def second_output(checks):
    with Compositor(size=(1024, 768), scale=2, xwayland=True) as wl:
        name = wl.add_output((800, 600))
        out = {o["name"]: o for o in wl.outputs()}.get(name, {})
        checks.check("a second output of scale 1 lies right of the first",
                     out.get("rect", {}).get("x") == 512 and out.get("scale") == 1
                     and wl.extent == (1312, 600), f"{out.get('rect')}, {wl.extent}")
        xmessage = wl.spawn(["xmessage", "-buttons", "first:11", "harness"],
                            stderr=open(os.devnull, "wb"))
        node = wl.wait_window(x_class="Xmessage")
        if node:
            wl.swaymsg(f"[con_id={node['id']}]", "move", "absolute", "position", "700", "100")
            node = wait_for(lambda: (n := wl.find_window(x_class="Xmessage"))
                            and Compositor.content_rect(n)[0] == 700 and n, timeout=5)
        if checks.check("an X window moved onto the second output", node):
            x, y = Compositor.content_rect(node)[:2]
            wl.click(x + FIRST_BUTTON[0], y + FIRST_BUTTON[1])
            code = wait_for(lambda: xmessage.poll() is not None, timeout=5) and xmessage.poll()
            checks.check("the virtual pointer's click reaches it there", code == 11,
                         f"exit code {code}")


def x_client_input(checks):
    with Compositor(xwayland=True) as wl:
        checks.check("Xwayland's display is known", bool(wl.display), wl.display)
        for how, expected in (("a click on its first button", 11), ("Return", 12)):
            xmessage = wl.spawn(["xmessage", "-buttons", "first:11,second:12", "-default",
                                 "second", "harness"], stderr=open(os.devnull, "wb"))
            node = wl.wait_window(x_class="Xmessage")
            if not checks.check(f"{how}: the X window is in sway's tree", node):
                continue
            x, y, w, h = Compositor.content_rect(node)
            shot = wl.screenshot((x, y, w, h))
            checks.check(f"{how}: grim sees the window where the tree says it is",
                         shot.getpixel((2, h - 2)) != BACKGROUND
                         and wl.screenshot((x - 2, y - 2, 1, 1)).getpixel((0, 0)) == BACKGROUND)
            if expected == 11:
                wl.click(x + FIRST_BUTTON[0], y + FIRST_BUTTON[1])
            else:
                wl.keys("Return")
            code = wait_for(lambda: xmessage.poll() is not None, timeout=5) and xmessage.poll()
            checks.check(f"{how} reaches the X client", code == expected, f"exit code {code}")
            wait_for(lambda: not wl.find_window(x_class="Xmessage"), timeout=5)


def stops_everything(checks):
    wl = Compositor(xwayland=True)
    with wl:
        runtime, sway = wl.runtime, wl.sway
        started = [p.pid for p in wl.procs]
    checks.check("stopped: sway has ended", sway.poll() is not None)
    checks.check("stopped: its runtime directory is gone", not os.path.exists(runtime))
    left = [pid for pid in started if os.path.exists(f"/proc/{pid}")]
    checks.check("stopped: no process it started is left", not left, f"{left}")


if __name__ == "__main__":
    sys.exit(main([outputs, second_output, x_client_input, stops_everything], tools=("xmessage", "xprop"),
                  binary=False))
