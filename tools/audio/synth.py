"""A small additive/FM synthesiser for Tiberlund's sound effects and music.

Everything here is plain numpy and fully deterministic: the only randomness
comes from generators seeded with fixed numbers, so the same input always
gives the same samples.
"""

import math
import re
import struct

import numpy as np

NOTE_STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
NOTE_RE = re.compile(r"^([A-Ga-g])(#|b)?(-?\d)$")


def note_freq(name):
    """Frequency in Hz of a note name such as "A4", "F#3" or "Bb2" (A4 = 440 Hz)."""
    m = NOTE_RE.match(name)
    if not m:
        raise ValueError("not a note name: %r" % name)
    step = NOTE_STEPS[m.group(1).upper()]
    if m.group(2) == "#":
        step += 1
    elif m.group(2) == "b":
        step -= 1
    midi = 12 * (int(m.group(3)) + 1) + step
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def smoothstep(x):
    """Raised-cosine ramp from 0 to 1 for x in [0, 1]."""
    x = np.clip(x, 0.0, 1.0)
    return 0.5 - 0.5 * np.cos(np.pi * x)


def envelope(n, sr, attack, release, gate, decay=None, sustain=1.0):
    """Amplitude envelope of n samples.

    A raised-cosine attack of `attack` seconds, then (with `decay`) an
    exponential fall towards `sustain`, held until `gate` seconds, then a
    raised-cosine release of `release` seconds that ends exactly at zero.
    """
    t = np.arange(n) / sr
    env = smoothstep(t / max(attack, 1e-6))
    if decay is not None:
        level = sustain + (1.0 - sustain) * np.exp(-np.maximum(t - attack, 0.0) / decay)
        env = env * level
    rel = 1.0 - smoothstep((t - gate) / max(release, 1e-6))
    return env * rel


def partials(n, sr, freq, amps, decays=None, detune=0.0, phase=0.0, vibrato=None):
    """Sum of harmonics k*freq with the given amplitudes.

    `decays` gives each harmonic's exponential decay time in seconds (None:
    sustained). Harmonics at or above 0.45*sr are left out, so nothing aliases.
    `vibrato` is (rate Hz, depth in semitones, onset s) or None.
    """
    t = np.arange(n) / sr
    f = freq * 2.0 ** (detune / 1200.0)
    if vibrato is not None:
        rate, depth, onset = vibrato
        dep = depth * smoothstep(t / max(onset, 1e-6))
        ratio = 2.0 ** (dep * np.sin(2 * np.pi * rate * t) / 12.0)
        ph = 2 * np.pi * f * np.cumsum(ratio) / sr
    else:
        ph = 2 * np.pi * f * t
    out = np.zeros(n)
    for k, a in enumerate(amps, start=1):
        if a == 0.0 or k * f * 1.02 >= 0.45 * sr:
            continue
        wave = np.sin(k * ph + phase * k)
        if decays is not None:
            wave *= np.exp(-t / decays[k - 1])
        out += a * wave
    return out


def fm(n, sr, freq, ratio, index, index_decay, detune=0.0):
    """Two-operator FM: a sine carrier at freq, modulated by a sine at
    ratio*freq whose index decays exponentially (a bell/electric-piano tone)."""
    t = np.arange(n) / sr
    f = freq * 2.0 ** (detune / 1200.0)
    idx = index * np.exp(-t / index_decay)
    return np.sin(2 * np.pi * f * t + idx * np.sin(2 * np.pi * f * ratio * t))


def noise(n, seed):
    return np.random.default_rng(seed).standard_normal(n)


def band(signal, sr, low, high):
    """Zero-phase band-pass by masking the spectrum with soft edges."""
    spec = np.fft.rfft(signal)
    f = np.fft.rfftfreq(len(signal), 1.0 / sr)
    mask = np.ones_like(f)
    if low > 0:
        mask *= smoothstep((f - low * 0.7) / (low * 0.6))
    if high is not None:
        mask *= 1.0 - smoothstep((f - high * 0.8) / (high * 0.4))
    return np.fft.irfft(spec * mask, len(signal))


def reverb_ir(sr, seconds, decay, seed, predelay=0.012, bright=6000.0):
    """A stereo room impulse response: two decorrelated exponentially
    decaying noise tails, darker as they fade."""
    n = int(sr * seconds)
    t = np.arange(n) / sr
    ir = []
    for ch in range(2):
        x = noise(n, seed + ch)
        x = band(x, sr, 120.0, bright)
        x *= np.exp(-t / decay)
        # the tail gets darker as it fades: blend towards a dull copy
        dull = band(x, sr, 120.0, bright / 4)
        w = smoothstep(t / seconds)
        x = (1 - w) * x + w * dull
        x *= smoothstep(t / 0.004)
        x *= 1.0 - smoothstep((t - seconds * 0.85) / (seconds * 0.15))
        x = np.concatenate([np.zeros(int(sr * predelay)), x])[:n]
        ir.append(x / np.sqrt(np.sum(x * x)))
    return np.stack(ir)


def convolve(signal, ir, circular):
    """Convolve a mono or stereo signal with a stereo impulse response.

    circular=True wraps the tail around to the start, so a loop stays a
    seamless loop; otherwise the result is cut to the signal's length."""
    n = signal.shape[-1]
    size = n if circular else n + ir.shape[-1]
    fft_n = 1 << (size - 1).bit_length() if not circular else n
    out = []
    for ch in range(2):
        s = signal[ch] if signal.ndim == 2 else signal
        r = ir[ch]
        if circular:
            if len(r) > n:
                raise ValueError("impulse response longer than the loop")
            r = np.concatenate([r, np.zeros(n - len(r))])
            y = np.fft.irfft(np.fft.rfft(s) * np.fft.rfft(r), n)
        else:
            y = np.fft.irfft(np.fft.rfft(s, fft_n) * np.fft.rfft(r, fft_n), fft_n)[:n]
        out.append(y)
    return np.stack(out)


def fade_edges(x, sr, fade_in, fade_out):
    """Raised-cosine fades at both ends; the first and last samples are 0."""
    n = len(x)
    t = np.arange(n) / sr
    g = smoothstep(t / fade_in) * smoothstep((n - 1 - np.arange(n)) / sr / fade_out)
    return x * g


def write_wav(path, samples, rate, bits):
    """Write mono PCM in the canonical 44-byte layout: RIFF, fmt (16 bytes),
    data, and the pad byte after an odd-sized data chunk. `samples` are floats
    in [-1, 1]."""
    x = np.clip(np.asarray(samples, dtype=np.float64), -1.0, 1.0)
    if bits == 8:
        data = np.round(128.0 + 127.0 * x).astype(np.uint8).tobytes()
    elif bits == 16:
        data = np.round(32767.0 * x).astype("<i2").tobytes()
    else:
        raise ValueError("8 or 16 bits")
    block = bits // 8
    pad = b"\x00" if len(data) % 2 else b""
    header = b"RIFF" + struct.pack("<I", 4 + 24 + 8 + len(data) + len(pad)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * block, block, bits)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data + pad)


def write_raw_stereo16(path, stereo):
    """Interleaved little-endian 16-bit stereo, for the Vorbis encoder."""
    x = np.clip(stereo, -1.0, 1.0)
    pcm = np.round(x.T * 32767.0).astype("<i2")
    with open(path, "wb") as f:
        f.write(pcm.tobytes())


def db(x):
    return 20.0 * math.log10(max(x, 1e-12))
