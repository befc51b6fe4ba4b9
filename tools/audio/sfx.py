"""The four sound effects of the game, built into the program as waves.

The formats and lengths are fixed (the game's sound player relies on them):
  klik.wav   16-bit, 11000 samples/s,  755 samples (1510 data bytes)
  wrong.wav   8-bit, 11025 samples/s, 2703 samples
  new.wav     8-bit, 11025 samples/s, 26155 samples
  win.wav     8-bit, 11025 samples/s, 25986 samples
"""

import os
import sys

import numpy as np

import synth as s


def normalise(x, peak):
    return x * (peak / np.max(np.abs(x)))


def klik():
    """A short wooden click: a peg dropping into its hole."""
    sr, n = 11000, 755
    t = np.arange(n) / sr
    # body modes of a small wooden block (inharmonic), each decaying fast
    modes = [(430.0, 1.00, 0.009), (1180.0, 0.80, 0.006), (2030.0, 0.45, 0.004),
             (3110.0, 0.30, 0.003), (4240.0, 0.15, 0.002)]
    x = np.zeros(n)
    for f, a, d in modes:
        glide = 1.0 + 0.04 * np.exp(-t / 0.004)  # pitch settles as the hit ends
        ph = 2 * np.pi * np.cumsum(f * glide) / sr
        x += a * np.sin(ph) * np.exp(-t / d)
    # the contact itself: a very short burst of band-limited noise
    hit = s.band(s.noise(n, 11), sr, 900.0, 4200.0) * np.exp(-t / 0.0018)
    x += 0.9 * hit / np.max(np.abs(hit))
    x *= s.smoothstep(t / 0.0007)  # 0.7 ms attack: no step at the start
    x = s.fade_edges(x, sr, 0.0007, 0.020)
    return sr, 16, normalise(x, 0.80)


def wrong():
    """A short low buzz: two beating square-ish tones gliding down a little."""
    sr, n = 11025, 2703
    t = np.arange(n) / sr
    glide = 2.0 ** (-1.2 * s.smoothstep(t / 0.245) / 12.0)
    x = np.zeros(n)
    for f, a in ((98.0, 1.0), (103.6, 0.8)):
        ph = 2 * np.pi * np.cumsum(f * glide) / sr
        for k in range(1, 40, 2):  # odd harmonics: a hollow, buzzy tone
            if k * f >= 0.42 * sr:
                break
            x += a * np.sin(k * ph) / k * (0.82 ** (k // 2))
    x *= 1.0 + 0.25 * np.sin(2 * np.pi * 18.0 * t)  # a rough flutter
    x *= s.envelope(n, sr, 0.010, 0.070, 0.245 - 0.075, decay=0.25, sustain=0.55)
    x = s.fade_edges(x, sr, 0.004, 0.010)
    return sr, 8, normalise(x, 0.85)


def bell(n, sr, freq, start, dur, gain, index=1.6, decay=0.6):
    """An FM bell note placed into a buffer of n samples."""
    i0 = int(round(start * sr))
    m = n - i0
    tone = s.fm(m, sr, freq, 2.0, index, 0.25) * 0.7 + s.fm(m, sr, freq * 2.0, 3.5, 0.8, 0.08) * 0.18
    env = s.envelope(m, sr, 0.004, 0.12, dur, decay=decay, sustain=0.0)
    out = np.zeros(n)
    out[i0:] = gain * tone * env
    return out


def new():
    """A bright start jingle: a rising arpeggio that opens into a shimmering chord."""
    sr, n = 11025, 26155
    x = np.zeros(n)
    notes = ["G4", "C5", "E5", "G5", "C6"]
    for i, name in enumerate(notes):
        x += bell(n, sr, s.note_freq(name), 0.085 * i, 0.30, 0.55, decay=0.35)
    # the closing chord, with a gentle tremolo
    t0 = 0.085 * len(notes)
    for name, g in (("C5", 0.35), ("E5", 0.30), ("G5", 0.30), ("C6", 0.35), ("E6", 0.18)):
        x += bell(n, sr, s.note_freq(name), t0, 1.75, g, index=1.2, decay=0.9)
    t = np.arange(n) / sr
    x *= 1.0 + 0.12 * np.sin(2 * np.pi * 6.0 * t) * s.smoothstep((t - t0) / 0.3)
    # a soft low pluck under the chord gives it body
    i0 = int(t0 * sr)
    m = n - i0
    low = s.partials(m, sr, s.note_freq("C4"), [1.0, 0.5, 0.25, 0.12],
                     decays=[0.7, 0.4, 0.25, 0.15])
    x[i0:] += 0.35 * low * s.smoothstep(np.arange(m) / sr / 0.005)
    ir = s.reverb_ir(sr, 0.9, 0.25, 401, bright=4500.0)
    wet = s.convolve(x, ir, circular=False)[0]
    x = x + 0.25 * wet
    x = s.fade_edges(x, sr, 0.002, 0.35)
    return sr, 8, normalise(x, 0.85)


def brass(n, sr, freq, start, dur, gain, vib=False):
    """A brassy note: a saw-like tone whose brightness follows its loudness."""
    i0 = int(round(start * sr))
    m = n - i0
    t = np.arange(m) / sr
    env = s.envelope(m, sr, 0.025, 0.10, dur, decay=0.35, sustain=0.75)
    bright = 0.35 + 0.55 * env
    f = freq * (1.0 - 0.012 * np.exp(-t / 0.03))  # a lip "scoop" into the note
    if vib:
        f = f * 2.0 ** (0.18 * s.smoothstep((t - 0.35) / 0.4) * np.sin(2 * np.pi * 5.2 * t) / 12.0)
    ph = 2 * np.pi * np.cumsum(f) / sr
    tone = np.zeros(m)
    for k in range(1, 30):
        if k * freq >= 0.42 * sr:
            break
        tone += np.sin(k * ph) / k * bright ** (k - 1)
    out = np.zeros(n)
    out[i0:] = gain * tone * env
    return out


def win():
    """A fanfare: ta-ta-ta-taaa, with the long note harmonised and a sparkle on top."""
    sr, n = 11025, 25986
    x = np.zeros(n)
    beat = 0.13
    for i in range(3):
        x += brass(n, sr, s.note_freq("G4"), beat * i, beat * 0.6, 0.55)
    long_start, long_dur = beat * 3, 1.45
    x += brass(n, sr, s.note_freq("C5"), long_start, long_dur, 0.60, vib=True)
    for name, g in (("G4", 0.40), ("E4", 0.40), ("C4", 0.40), ("C3", 0.45)):
        x += brass(n, sr, s.note_freq(name), long_start, long_dur, g)
    # bells joining the chord
    for i, name in enumerate(["C6", "E6", "G6"]):
        x += bell(n, sr, s.note_freq(name), long_start + 0.10 + 0.07 * i, 0.5, 0.20, decay=0.5)
    # a soft timpani-like thump on the downbeat
    i0 = int(long_start * sr)
    m = n - i0
    tt = np.arange(m) / sr
    thump = np.sin(2 * np.pi * np.cumsum(65.0 * (1 + 0.3 * np.exp(-tt / 0.03))) / sr)
    x[i0:] += 0.6 * thump * np.exp(-tt / 0.35) * s.smoothstep(tt / 0.004)
    ir = s.reverb_ir(sr, 1.0, 0.3, 402, bright=4500.0)
    wet = s.convolve(x, ir, circular=False)[0]
    x = x + 0.30 * wet
    x = s.fade_edges(x, sr, 0.002, 0.30)
    return sr, 8, normalise(x, 0.85)


EFFECTS = {"klik": klik, "wrong": wrong, "new": new, "win": win}


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for name, make in EFFECTS.items():
        sr, bits, x = make()
        s.write_wav(os.path.join(out_dir, name + ".wav"), x, sr, bits)


if __name__ == "__main__":
    main(sys.argv[1])
