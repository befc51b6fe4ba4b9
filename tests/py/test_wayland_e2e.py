#!/usr/bin/python3
"""End to end: the game as a native Wayland client in a headless sway.

At factors 1 and 2 (the output's scale) the welcome panel, the Cross and the
Triangle hold the X11 window's pixels (the same build under Xvfb at the same
factor) wherever its shape says the skin is, and the output's own colour
everywhere else: the outside is see-through. Clicks and a drag win a whole
Triangle game and the score file is written; a press on the skin moves the
window through the compositor, and dragged from an output of scale 2 onto one
of scale 1 it is drawn there at factor 1; at factors 2 and 3 the game's cursor shows the
X11 cursor's pixels at that factor, given to the compositor at that buffer scale, and at 2
the busy cursor (the theme's, at buffer scale 2) shows while a send lasts; at factor 2 a
tooltip shows, one near the window's edge reaches beyond it, and the error box
shows over the game as a window of its own, and Return closes it; V turns speech on (a
stand-in speech server hears it and the jumps), an arrow shows the keyboard ring, the jumps
sound (SDL's disk audio driver) and a dead end brings its note; typed text
goes into the sending form, and selected text is the compositor's primary
selection, Ctrl+X and Ctrl+V its clipboard's. The process
maps nothing of a GL stack (no libGL, libEGL, Mesa's drivers or LLVM). With SDL_VIDEODRIVER=x11 and no X display the game says
why on stderr and ends.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import e2e_support
from e2e_support import (CROSS_ICON, SAVE_OK, SAVE_SCORE, TRIANGLE_ICON, WIN_H, WIN_W, centre,
                         shape_rectangles, triangle_hole, wait_for)
from wayland_support import BACKGROUND, Compositor, Game, main

OUTPUT = {1: (1280, 1024), 2: (2560, 2048)}
# What SDL's Wayland driver would load for a window it draws with GL.
GL_STACK = ("/libGL", "/libEGL", "/libLLVM", "/dri/", "/libvulkan")
# The TRIANGLE word above a board: starts the Triangle.
TRIANGLE_WORD = (70, 34)
# A point of the skin (the window's blue frame) that moves the window.
SKIN = (8, 230)
# A won Triangle game as (from hole, to hole); the third jump is a drag.
TRIANGLE_WIN = [(12, 5), (10, 8), (2, 9), (3, 10), (7, 2), (1, 4), (14, 12), (4, 13), (12, 14),
                (15, 6), (6, 13), (14, 12), (11, 13)]
DRAGGED = 2


def x11_screens(scale):
    """The X11 window's welcome panel, Cross and Triangle at the factor, and
    its shape, as an e2e run under Xvfb sees them."""
    shots = {}
    with e2e_support.Run(scale=scale, screen=(1920, 1200)) as run:
        def settle():
            run.xdotool("mousemove", "--sync", "1", "1")
            run.pointer = (1, 1)
            time.sleep(0.4)
            return run.shot()
        shots["welcome"] = settle()
        run.click(CROSS_ICON)
        run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), share=0.3)
        shots["cross"] = settle()
        run.click(TRIANGLE_WORD)
        run.wait_shows("tri_peg", triangle_hole(11))
        shots["triangle"] = settle()
        shape = shape_rectangles(run.display, run.wid)
    return shots, shape


def inside(shape, size):
    """A set of the device pixels inside the shape."""
    w, h = size
    mask = bytearray(w * h)
    for x, y, rw, rh in shape:
        for yy in range(max(0, y), min(h, y + rh)):
            mask[yy * w + max(0, x):yy * w + min(w, x + rw)] = b"\1" * (min(w, x + rw) - max(0, x))
    return mask


def compare(shot, x11, mask):
    """(share of the skin's pixels the same as on X11, share of the outside
    that shows the output's colour)."""
    w, h = x11.size
    a, b = shot.tobytes(), x11.tobytes()
    same = skin = clear = outside = 0
    for i in range(0, w * h, 3):  # every third pixel
        p = a[3 * i:3 * i + 3]
        if mask[i]:
            skin += 1
            same += p == b[3 * i:3 * i + 3]
        else:
            outside += 1
            clear += p == bytes(BACKGROUND)
    return same / max(skin, 1), clear / max(outside, 1)


def screens(checks):
    for scale in (1, 2):
        x11, shape = x11_screens(scale)
        mask = inside(shape, x11["welcome"].size)
        with Compositor(size=OUTPUT[scale], scale=scale) as wl:
            with Game(wl, env={"TIBERLUND_TRACE_FRAMES": "1"}) as game:
                checks.check(f"{scale}x: the window is 592 x 460 in the layout",
                             tuple(game.size) == (WIN_W, WIN_H), f"{game.size}")

                def settle():
                    wl.park()
                    time.sleep(0.4)
                    return game.shot()
                shots = {"welcome": settle()}
                game.click(CROSS_ICON)
                wait_for(lambda: not game.shows("welcome", (27, 23), box=(20, 20, 460, 120),
                                                share=0.3), timeout=5)
                shots["cross"] = settle()
                game.click(TRIANGLE_WORD)
                game.wait_shows("tri_peg", triangle_hole(11))
                shots["triangle"] = settle()
                maps = open(f"/proc/{game.proc.pid}/maps", encoding="utf-8").read()
                gl = sorted({line.split()[-1] for line in maps.splitlines()
                             if any(n in line for n in GL_STACK)})
                checks.check(f"{scale}x: nothing of a GL or Vulkan stack is mapped", not gl,
                             f"{gl}")
                paths = set(re.findall(r"^tiberlund-trace canvas:(\S+)", game.stderr(), re.M))
                checks.check(f"{scale}x: every frame went into the compositor's shared memory",
                             paths == {"wl_shm"}, f"{sorted(paths)}")
        for name, shot in shots.items():
            if not checks.check(f"{scale}x {name}: the screenshot is the X11 window's size",
                                shot.size == x11[name].size, f"{shot.size} {x11[name].size}"):
                continue
            same, clear = compare(shot, x11[name], mask)
            checks.check(f"{scale}x {name}: the skin holds the X11 window's pixels",
                         same >= 0.999, f"{same:.4f} the same")
            checks.check(f"{scale}x {name}: outside the skin the output shows through",
                         clear >= 0.999, f"{clear:.4f} of the outside")


def whole_game(checks):
    def best_scores(directory):
        with open(f"{directory}/data/score.dat", "wb") as f:
            f.write(b"1600\r\n2550\r\n")

    with Compositor(size=OUTPUT[1]) as wl, Game(wl, prepare=best_scores) as game:
        game.click(TRIANGLE_ICON)
        game.wait_shows("tri_peg", triangle_hole(11))
        for n, (start, end) in enumerate(TRIANGLE_WIN):
            if n == DRAGGED:
                game.drag(centre(triangle_hole(start)), centre(triangle_hole(end)))
            else:
                game.click(centre(triangle_hole(start)))
                game.click(centre(triangle_hole(end)))
        seen = game.wait_shows("score_panel", (88, 112), box=(0, 0, 200, 30))
        checks.check("the won game's last jump opens the score panel", seen >= 0.98,
                     f"{seen:.2f} of its picture")
        game.click(SAVE_OK)
        ok = wait_for(lambda: game.read("data/score.dat") == b"1650\r\n2550\r\n", timeout=5)
        checks.check("the store button writes the score file", ok,
                     repr(game.read("data/score.dat")))


def moved_by_skin(checks):
    with Compositor(size=OUTPUT[1]) as wl, Game(wl) as game:
        before = game.origin
        start = game._layout(SKIN)
        wl.move(*start)
        wl.press(1)
        time.sleep(0.2)  # the compositor's move starts
        for i in range(1, 11):
            wl.move(start[0] + 12 * i, start[1] + 6 * i)
            time.sleep(0.02)
        wl.release(1)
        moved = wait_for(lambda: game.locate() != before, timeout=5)
        after = game.origin
        checks.check("a press on the skin moves the window as far as the pointer went",
                     moved and (after[0] - before[0], after[1] - before[1]) == (120, 60),
                     f"{before} -> {after}")
        checks.check("the window still shows the welcome panel there",
                     game.wait_shows("welcome", (27, 23), box=(20, 20, 460, 120)) >= 0.98)


def other_output(checks):
    """The window dragged from an output of scale 2 onto one of scale 1 is
    drawn at 1 there, and plays on."""
    with Compositor(size=OUTPUT[2], scale=2) as wl:
        wl.add_output((1280, 1024), scale=1)  # right of the first
        with Game(wl) as game:
            x, y = game._layout(SKIN)
            wl.move(x, y)
            time.sleep(0.1)
            wl.press(1)
            time.sleep(0.2)
            for i in range(1, 25):
                wl.move(x + 50 * i, y)
                time.sleep(0.03)
            wl.release(1)
            moved = wait_for(lambda: game.locate()[0] >= 1280, timeout=5)
            checks.check("the window is dragged onto the output of scale 1", moved,
                         f"at {game.origin}")
            game.scale = 1
            seen = game.wait_shows("welcome", (27, 23), box=(20, 20, 460, 120))
            checks.check("there it is drawn at factor 1, the pictures of 1x", seen >= 0.98,
                         f"{seen:.2f} of the 1x welcome picture")
            game.click(CROSS_ICON)
            gone = wait_for(lambda: not game.shows("welcome", (27, 23), box=(20, 20, 460, 120),
                                                   share=0.3), timeout=5)
            checks.check("a click there still reaches the layout's controls", gone)


# A resting place of the pointer over the welcome panel, and the trace's words
# for the busy cursor at 2x.
CURSOR_AT = (300, 300)
BUSY_2X = re.compile(r"cursor:theme:(wait|watch):(\d+)x\2@2 ")


def over(under, argb, size):
    """What a cursor of ARGB pixels shows over `under`. The X server holds the
    2x cursor's pixels as SDL gives them, not premultiplied."""
    out = under.copy()
    px = out.load()
    w, h = size
    for y in range(h):
        for x in range(w):
            v = argb[y * w + x]
            a, rgb = v >> 24, ((v >> 16) & 255, (v >> 8) & 255, v & 255)
            px[x, y] = tuple((c * a + u * (255 - a) + 127) // 255 for c, u in zip(rgb, px[x, y]))
    return out


def game_cursor(checks, k, then=None):
    """At factor k the game's own cursor shows at the X11 window's cursor's
    pixels at k, given to the compositor at buffer scale k; then
    `then(wl, game, word)`, with the trace's word for that cursor."""
    with e2e_support.Run(scale=k, screen=(1920, 1200) if k < 3 else (2400, 1600)) as run:
        run.xdotool("mousemove", "--sync", str(run.origin[0] + CURSOR_AT[0] * k),
                    str(run.origin[1] + CURSOR_AT[1] * k))
        time.sleep(0.3)
        w, h, hx, hy, argb = e2e_support.cursor_image(run.display)
    word = f"cursor:picture:{w}x{h}@{k}"
    with Compositor(size=(1280 * k, 1024 * k), scale=k) as wl, \
            Game(wl, env={"TIBERLUND_TRACE_FRAMES": "1"}) as game:
        px, py = game._layout(CURSOR_AT)
        region = (int(px) - hx // k, int(py) - hy // k, w // k, h // k)
        wl.park()
        time.sleep(0.3)
        under = wl.screenshot(region)
        game.move(CURSOR_AT)
        wait_for(lambda: word in game.stderr(), timeout=5)
        time.sleep(0.3)
        shown = wl.screenshot(region)
        checks.check(f"{k}x: the game's cursor is given to the compositor at buffer scale {k}",
                     word in game.stderr(),
                     " ".join(line for line in game.stderr().split() if "cursor:" in line))
        want = over(under, argb, (w, h)).tobytes()
        got = shown.tobytes()
        same = sum(abs(a - b) <= 3 for a, b in zip(got, want)) / max(len(want), 1)
        changed = sum(a != b for a, b in zip(under.tobytes(), want)) / max(len(want), 1)
        checks.check(f"{k}x: the cursor shows the X11 {k}x cursor's pixels",
                     shown.size == (w, h) and same >= 0.995 and changed > 0.1,
                     f"{w}x{h}, {same:.4f} of the values alike, {changed:.2f} drawn by it")
        if then:
            then(wl, game, word)


def busy_cursor(checks, wl, game, word):
    """A send to a server that never answers: the busy cursor meanwhile, at
    buffer scale 2, and the game's own again when the server hangs up."""
    from test_send_e2e import SEND, SilentServer, start_send
    server = SilentServer()
    try:
        connected = start_send(game, server)
        sx, sy = game._layout(SEND)
        near = (int(sx) - 16, int(sy) - 16, 32, 32)
        busy = wait_for(lambda: BUSY_2X.search(game.stderr()), timeout=5)
        time.sleep(0.3)
        during = wl.screenshot(near)
        checks.check("2x: while a send lasts the theme's busy cursor is given at buffer "
                     "scale 2", connected and busy, f"{busy and busy.group(0)}")
        ours = game.stderr().count(word)
        server.stop()
        back = wait_for(lambda: game.stderr().count(word) > ours, timeout=10)
        time.sleep(0.3)
        checks.check("2x: then the game's own cursor again, and the busy one showed",
                     back and wl.screenshot(near).tobytes() != during.tobytes())
    finally:
        server.stop()


def cursor(checks):
    game_cursor(checks, 2, then=lambda wl, game, word: busy_cursor(checks, wl, game, word))
    game_cursor(checks, 3)


TIP_FILL = (255, 255, 225)
SAVE_RIGHT = (510, 196)  # the right end of the store button, whose tip is long
BOX_FACE = (212, 208, 200)


def count(image, colour):
    return sum(n for n, c in image.getcolors(maxcolors=1 << 20) or [] if c == colour)


def popups(checks):
    with Compositor(size=OUTPUT[2], scale=2) as wl, Game(wl) as game:
        x, y = game.origin
        around = (x, y, WIN_W, WIN_H + 60)
        before = count(wl.screenshot(around), TIP_FILL)
        game.move(CROSS_ICON)
        shown = wait_for(lambda: count(wl.screenshot(around), TIP_FILL) > 400, timeout=5)
        checks.check("2x: a tooltip shows for the resting pointer", before == 0 and shown,
                     f"{count(wl.screenshot(around), TIP_FILL)} pixels of its fill")
        game.click(CROSS_ICON)
        # Near the window's right edge a tip starts at the pointer and reaches
        # beyond the edge, as on X11.
        game.move(SAVE_RIGHT)
        beyond = (x + WIN_W, y, 200, WIN_H)
        shown = wait_for(lambda: count(wl.screenshot(beyond), TIP_FILL) > 400, timeout=5)
        inside = (x + SAVE_RIGHT[0], y, WIN_W - SAVE_RIGHT[0], WIN_H)
        checks.check("2x: a tip at the window's edge reaches beyond it, whole",
                     shown and count(wl.screenshot(inside), TIP_FILL) > 400,
                     f"{count(wl.screenshot(beyond), TIP_FILL)} pixels of its fill beyond the edge")
        os.remove(os.path.join(game.dir, "data", "score.dat"))
        game.click(SAVE_SCORE)

        def box():
            return [w for w in wl.windows() if w.get("pid") == game.proc.pid
                    and w["rect"]["width"] != WIN_W]
        shown = wait_for(box, timeout=10)
        checks.check("2x: the error box shows, a window of its own", shown, f"{wl.windows()}")
        if shown:
            bx, by, bw, bh = Compositor.content_rect(box()[0])
            inside_game = x <= bx and y <= by and bx + bw <= x + WIN_W and by + bh <= y + WIN_H
            wait_for(lambda: count(wl.screenshot((bx, by, bw, bh)), BOX_FACE) > bw * bh,
                     timeout=5)
            face = count(wl.screenshot((bx, by, bw, bh)), BOX_FACE)
            checks.check("2x: the box lies over the game window, drawn at the factor",
                         inside_game and face > bw * bh, f"{(bx, by, bw, bh)}, {face} face pixels")
            game.keys("Return")
            checks.check("2x: Return closes the box and the game goes on",
                         wait_for(lambda: not box(), timeout=5)
                         and game.proc.poll() is None)


def typing_and_selections(checks):
    """Typing in the sending form; selected text is the compositor's primary
    selection, Ctrl+X and Ctrl+V the clipboard's, both ways."""
    from test_send_e2e import MAIL_BOX, NAME_BOX, SEND_LINK
    from e2e_support import menu_entry
    with Compositor(size=OUTPUT[1]) as wl, Game(wl) as game:
        game.click(CROSS_ICON)
        game.click(menu_entry("scores"))
        game.click(SEND_LINK, settle=0.5)
        game.click(NAME_BOX)
        game.type("Jirik")
        game.keys("shift+Left")

        def paste(*options):
            return wl.run(["wl-paste", "-n", *options], check=False).stdout
        got = wait_for(lambda: paste("--primary") == "k", timeout=5)
        checks.check("text selected in a box is the primary selection", got,
                     repr(paste("--primary")))
        game.keys("ctrl+x")
        got = wait_for(lambda: paste() == "k", timeout=5)
        checks.check("Ctrl+X puts it into the clipboard", got, repr(paste()))
        copy = wl.spawn(["wl-copy", "--foreground", "a@example.org"])
        try:
            wait_for(lambda: paste() == "a@example.org", timeout=5)
            game.click(MAIL_BOX)  # the sample text selected: the paste replaces it
            game.keys("ctrl+v")
        finally:
            copy.terminate()
            copy.wait(timeout=5)
        game.keys("ctrl+a", "ctrl+c")
        got = wait_for(lambda: paste() == "a@example.org", timeout=5)
        checks.check("Ctrl+V pastes the clipboard in place of the sample text", got,
                     repr(paste()))


RING = (255, 154, 46)  # the keyboard ring's orange
NOTE_FACE = (255, 255, 225)  # the notes' pale yellow, the tooltips' too
NOTE_BAND = (376, 336, 184, 26)  # x, y, w, h: where the notes lie in the window
# A dead end on the Triangle: ten pegs left and no jump.
TRIANGLE_DEAD_END = [(12, 5), (3, 8), (14, 5), (8, 3)]


def keys_speech_sound_and_notes(checks):
    """At 2x: V turns speech on (said to a stand-in speech server), an arrow
    shows the keyboard ring, the jumps are said and sound (SDL's disk audio
    driver), and a dead end brings its note."""
    from speech_support import SsipStandIn
    from test_audio_e2e import FRAME, WINDOW, frames_written, peaks, sounds
    from wayland_support import own_tree
    folder = tempfile.mkdtemp(prefix="tiberlund-wl-media-")
    raw = os.path.join(folder, "audio.raw")
    server = SsipStandIn(os.path.join(folder, "ssip.sock")).start()
    try:
        with Compositor(size=OUTPUT[2], scale=2) as wl:
            own_tree(folder, wl.uid, wl.gid)  # the game's user writes the sound, reaches the socket
            env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw,
                   "SPEECHD_ADDRESS": "unix_socket:" + server.path,
                   "DBUS_SESSION_BUS_ADDRESS": "disabled:", "TIBERLUND_TRACE_FRAMES": "1"}

            def no_music(directory):
                os.remove(os.path.join(directory, "data", "music.ogg"))
            with Game(wl, env=env, prepare=no_music) as game:
                game.keys("v")
                checks.check("V turns speech on, said to the speech server",
                             wait_for(lambda: ("Řeč zapnuta.", "cs") in server.spoken(),
                                      timeout=5), repr(server.spoken()))
                game.click(TRIANGLE_ICON)
                game.wait_shows("tri_peg", triangle_hole(11))
                wl.park()
                time.sleep(0.3)
                before = count(game.shot(), RING)
                game.keys("Up")
                ring = wait_for(lambda: count(game.shot(), RING) > before + 200, timeout=5)
                checks.check("2x: an arrow key shows the keyboard ring", ring,
                             f"{count(game.shot(), RING)} pixels of its orange, {before} before")
                said = len(server.texts())
                start = frames_written(raw) // WINDOW
                for a, b in TRIANGLE_DEAD_END:
                    game.click(centre(triangle_hole(a)))
                    game.click(centre(triangle_hole(b)))
                    time.sleep(0.3)
                jumps = [t for t in server.texts()[said:] if t.startswith("Skok z ")]
                checks.check("the jumps are said", len(jumps) == len(TRIANGLE_DEAD_END),
                             repr(server.texts()[said:]))
                x0, y0, w, h = NOTE_BAND
                band = (2 * x0, 2 * y0, 2 * (x0 + w), 2 * (y0 + h))
                shown = wait_for(lambda: count(game.shot().crop(band), NOTE_FACE) > 2000,
                                 timeout=3, step=0.05)
                checks.check("2x: the dead end brings its note beside the counters",
                             shown and "note:Žádný_další_skok" in game.stderr(),
                             f"{count(game.shot().crop(band), NOTE_FACE)} pixels of its face")
                time.sleep(0.5)
                heard = [(a / 100, b / 100) for a, b, _ in sounds(peaks(raw)) if a >= start]
                checks.check("the jumps sound, through SDL's disk audio driver",
                             len(heard) >= 1 and os.path.getsize(raw) % FRAME == 0,
                             f"sounds at {heard} s, the jumps from {start / 100} s")
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)


def no_window(checks):
    with Compositor(size=OUTPUT[1]) as wl:
        env = wl.env({"SDL_VIDEODRIVER": "x11", "SDL_AUDIODRIVER": "dummy"})
        env.pop("DISPLAY", None)
        r = subprocess.run([e2e_support.BINARY], env=env, capture_output=True, text=True,
                           timeout=30, cwd=e2e_support.SOURCE)
        checks.check("SDL_VIDEODRIVER=x11 without an X display: the game ends with an error",
                     r.returncode != 0 and "tiberlund:" in r.stderr,
                     f"code {r.returncode}, {r.stderr.strip()[-200:]}")


if __name__ == "__main__":
    sys.exit(main([screens, whole_game, moved_by_skin, other_output, cursor, popups,
                   typing_and_selections, keys_speech_sound_and_notes, no_window],
                  tools=("xdotool", "Xvfb", "wl-paste")))
