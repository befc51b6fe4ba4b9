#!/usr/bin/python3
"""End to end: what the real game plays, written by SDL's "disk" audio driver.

The game opens its device at 44100 Hz, two channels, signed 16-bit samples in
the machine's order; the disk driver writes them to a file about as fast as a
sound card would play them, so the file's length when something happens marks
where its sound must start.

Without data/music.ogg only the effects sound: silence until the Cross is
chosen, then the jingle (about 2.37 s), silence, the click of a jump made after
the jingle, silence. With the music it sounds from the window's first
activation to the end. A FIFO as the music, or the music followed by a lot of
junk, never holds the window. The key M switches the music off and on.
"""
import array
import os
import sys
import tempfile
import time

from e2e_support import CROSS_ICON, Run, centre, cross_hole, main, menu_entry, wait_for

RATE = 44100
FRAME = 4  # two channels of two bytes
WINDOW = RATE // 100  # frames per 10 ms
JINGLE_SECONDS = 26156 / 11025  # the "new" wave: 26156 frames at 11025 Hz


def frames_written(path):
    try:
        return os.path.getsize(path) // FRAME
    except OSError:
        return 0


def peaks(path):
    """The loudest sample of each 10 ms of the file."""
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder == "big":
        samples.byteswap()  # the file holds the machine's order; array reads it so
    out = []
    step = WINDOW * 2
    for i in range(0, len(samples) - step + 1, step):
        chunk = samples[i:i + step]
        out.append(max(max(chunk), -min(chunk)))
    return out


def sounds(window_peaks, floor=16, gap=5):
    """Stretches of sound as (first window, end window, peak); gaps up to `gap` windows join."""
    found = []
    for i, p in enumerate(window_peaks):
        if p <= floor:
            continue
        if found and i - found[-1][1] <= gap:
            first, _, top = found[-1]
            found[-1] = (first, i + 1, max(top, p))
        else:
            found.append((i, i + 1, p))
    return found


def seconds(windows):
    return windows / 100


def play_session(raw, with_music):
    """Chooses the Cross, jumps after the jingle and quits; gives the file positions in windows."""
    def prepare(game_dir):
        if not with_music:
            os.remove(os.path.join(game_dir, "data", "music.ogg"))

    marks = {}
    with Run(env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}, prepare=prepare) as run:
        marks["shown"] = frames_written(raw) // WINDOW
        time.sleep(0.5)
        marks["cross"] = frames_written(raw) // WINDOW
        run.click(CROSS_ICON)
        # Until the jingle has ended, as far as the file shows it.
        wait_for(lambda: frames_written(raw) // WINDOW > marks["cross"] + 270, timeout=10)
        run.click(centre(cross_hole(5)))
        marks["jump"] = frames_written(raw) // WINDOW
        run.click(centre(cross_hole(17)))
        time.sleep(0.5)
        marks["quit"] = frames_written(raw) // WINDOW
        run.click(menu_entry("quit"))
        marks["code"] = run.wait_exit(10)
        marks["stderr"] = run.stderr()
    return marks


def effects_alone(checks):
    with tempfile.TemporaryDirectory(prefix="tiberlund-audio-") as tmp:
        raw = os.path.join(tmp, "out.raw")
        marks = play_session(raw, with_music=False)
        checks.check("the game ends with exit code 0", marks["code"] == 0, marks["stderr"])
        found = sounds(peaks(raw))
        cross, jump = marks["cross"], marks["jump"]
        described = [(seconds(a), seconds(b), p) for a, b, p in found]
        checks.check("two sounds are written: the jingle and the click", len(found) == 2,
                     f"sounds (start s, end s, peak): {described}; Cross chosen at "
                     f"{seconds(cross)} s, jump at {seconds(jump)} s")
        if len(found) != 2:
            return
        (j0, j1, jpeak), (k0, k1, kpeak) = found
        checks.check("silence until the Cross click, then the jingle",
                     cross - 3 <= j0 <= cross + 50,
                     f"at {seconds(j0)} s, the click at {seconds(cross)} s")
        length = seconds(j1 - j0)
        checks.check("the jingle is one loud stretch of about 2.37 s",
                     JINGLE_SECONDS - 0.3 <= length <= JINGLE_SECONDS + 0.1 and jpeak >= 8000,
                     f"{length:.2f} s, peak {jpeak}")
        checks.check("the click comes after the jingle, at the jump", jump - 3 <= k0 <= jump + 60
                     and k0 > j1, f"at {seconds(k0)} s, the jump at {seconds(jump)} s")
        checks.check("the click is a short loud burst", seconds(k1 - k0) <= 0.15 and kpeak >= 8000,
                     f"{seconds(k1 - k0):.2f} s, peak {kpeak}")


def with_music(checks):
    with tempfile.TemporaryDirectory(prefix="tiberlund-audio-") as tmp:
        raw = os.path.join(tmp, "out.raw")
        marks = play_session(raw, with_music=True)
        checks.check("the game ends with exit code 0", marks["code"] == 0, marks["stderr"])
        window_peaks = peaks(raw)
        found = sounds(window_peaks, gap=10)
        if not found:
            checks.check("music is written", False, "the file is silent")
            return
        first, end, _ = found[0]
        checks.check("the music sounds from the window's first activation",
                     first <= marks["shown"] + 30,
                     f"first sound at {seconds(first)} s, the window showed at "
                     f"{seconds(marks['shown'])} s")
        checks.check("it goes on without a pause until the end", end >= marks["quit"],
                     f"silent from {seconds(end)} s, quit at {seconds(marks['quit'])} s; "
                     f"{len(found)} stretches")
        checks.check("music sounds before any effect was asked for",
                     max(window_peaks[first:marks["cross"]], default=0) >= 1000,
                     f"peak {max(window_peaks[first:marks['cross']], default=0)} before the "
                     f"Cross click")


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def fifo_music(game_dir):
    path = os.path.join(game_dir, "data", "music.ogg")
    os.remove(path)
    os.mkfifo(path)


def music_then_junk(game_dir):
    path = os.path.join(game_dir, "data", "music.ogg")
    os.truncate(path, os.path.getsize(path) + (256 << 20))  # sparse zeros: no disk taken


def hostile_music(checks):
    """A FIFO as the music, or the music followed by 256 MB of junk: the window
    goes on at once, the memory stays small, Quit ends the game at once; the
    FIFO is silence, the music before the junk plays, the effects sound."""
    for what, prepare, music in [("a FIFO", fifo_music, False),
                                 ("music and 256 MB of junk", music_then_junk, True)]:
        with tempfile.TemporaryDirectory(prefix="tiberlund-audio-") as tmp:
            raw = os.path.join(tmp, "out.raw")
            env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}
            with Run(env=env, prepare=prepare) as run:
                time.sleep(0.5)
                cross = frames_written(raw) // WINDOW
                clicked = time.monotonic()
                run.click(CROSS_ICON, settle=0)
                left = run.wait_gone("welcome", (27, 23), box=(20, 20, 460, 120), timeout=5)
                answered = time.monotonic() - clicked
                checks.check(f"{what}: the window answers a click at once", left <= 0.5,
                             f"the welcome panel still shows {left:.2f} after {answered:.2f} s")
                wait_for(lambda: frames_written(raw) // WINDOW > cross + 100, timeout=5)
                peak = peak_memory_kb(run.game.pid)
                checks.check(f"{what}: peak memory stays under 40 MB", 0 < peak < 40 * 1024,
                             f"VmHWM {peak / 1024:.1f} MB")
                quit_at = time.monotonic()
                run.click(menu_entry("quit"), settle=0)
                code = run.wait_exit(5)
                checks.check(f"{what}: Quit ends the game at once", code == 0,
                             f"exit code {code} after {time.monotonic() - quit_at:.2f} s; "
                             f"{run.stderr()}")
            window_peaks = peaks(raw)
            before = max(window_peaks[:cross], default=0)
            after = max(window_peaks[cross:cross + 100], default=0)
            if music:
                checks.check(f"{what}: the music plays", before >= 1000, f"peak {before}")
            else:
                checks.check(f"{what}: no music", before <= 16, f"peak {before}")
            checks.check(f"{what}: the Cross click's jingle sounds", after >= 8000, f"peak {after}")


def music_key(checks):
    """M switches the music off, and silence follows; M again brings it back."""
    with tempfile.TemporaryDirectory(prefix="tiberlund-audio-") as tmp:
        raw = os.path.join(tmp, "out.raw")
        with Run(env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": raw}) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            time.sleep(0.8)
            off = frames_written(raw) // WINDOW
            run.keys("m")
            time.sleep(1.0)
            on = frames_written(raw) // WINDOW
            run.keys("m")
            time.sleep(1.0)
            end = frames_written(raw) // WINDOW
            run.keys("ctrl+q")
            code = run.wait_exit(10)
        checks.check("the game ends with exit code 0", code == 0)
        window_peaks = peaks(raw)
        # The key reaches the game within a buffer or two, then the music fades.
        quiet = window_peaks[off + 35:on]
        checks.check("M: silence follows", len(quiet) >= 40 and max(quiet) <= 16,
                     f"peak {max(quiet, default=None)} over {len(quiet)} windows after the key")
        back = window_peaks[on + 35:end]
        checks.check("M again: the music comes back", len(back) >= 40 and min(back) >= 100,
                     f"quietest {min(back, default=None)} over {len(back)} windows")


def no_sound_card_says_nothing(checks):
    """Where ALSA finds no sound card the game plays on in silence, and ALSA's
    library, which SDL's ALSA driver loads, leaves stderr alone."""
    with tempfile.TemporaryDirectory(prefix="tiberlund-audio-") as tmp:
        # No sound server to find: ALSA is the driver SDL tries.
        with Run(env={"SDL_AUDIODRIVER": "alsa", "XDG_RUNTIME_DIR": tmp, "ALSA_CONFIG_PATH": None}) as run:
            run.xdotool("windowfocus", "--sync", run.wid)
            time.sleep(1.0)
            run.click(CROSS_ICON)
            time.sleep(0.5)
            run.keys("ctrl+q")
            code = run.wait_exit(10)
            err = run.stderr()
        checks.check("without a sound card the game ends with exit code 0", code == 0)
        reports = [line for line in err.splitlines() if line.startswith("ALSA lib")]
        checks.check("without a sound card nothing of ALSA's reaches stderr", not reports,
                     f"{len(reports)} lines, the first: {reports[:1]}")


if __name__ == "__main__":
    sys.exit(main([effects_alone, with_music, hostile_music, music_key, no_sound_card_says_nothing]))
