"""Renders the background music loop from its score (music_score.txt).

The whole piece is rendered on a circular timeline: whatever still sounds at
the end (note releases, echoes, the reverb tail) is added to the start, so the
last sample leads straight into the first and the loop joins without a click.
"""

import sys

import numpy as np

import synth as s

INSTRUMENTS = {}


def instrument(fn):
    INSTRUMENTS[fn.__name__] = fn
    return fn


# Each instrument returns (stereo samples, seconds it rings after the gate).

@instrument
def pad(sr, freq, gate, vel):
    """Warm pad: three slightly detuned soft saws spread across the stereo field."""
    release = 1.8
    n = int((gate + release) * sr)
    amps = [(1.0 / k) * np.exp(-(k - 1) / 3.2) for k in range(1, 16)]
    env = s.envelope(n, sr, 1.1, release, gate)
    left = s.partials(n, sr, freq, amps, detune=-6.0, phase=0.3)
    mid = s.partials(n, sr, freq, amps, detune=0.0, phase=1.1)
    right = s.partials(n, sr, freq, amps, detune=6.0, phase=2.0)
    t = np.arange(n) / sr
    breathe = 1.0 + 0.08 * np.sin(2 * np.pi * 0.21 * t + freq)
    out = np.stack([left + 0.6 * mid, right + 0.6 * mid]) * (env * breathe * vel * 0.5)
    return out


@instrument
def bass(sr, freq, gate, vel):
    """Round, soft bass."""
    release = 0.45
    n = int((gate + release) * sr)
    tone = s.partials(n, sr, freq, [1.0, 0.38, 0.14, 0.06, 0.025])
    env = s.envelope(n, sr, 0.03, release, gate, decay=1.6, sustain=0.55)
    x = tone * env * vel
    return np.stack([x, x])


@instrument
def pluck(sr, freq, gate, vel):
    """A soft harp-like pluck whose upper harmonics die away first."""
    ring = 1.6
    n = int((gate + ring) * sr)
    amps = [1.0 / k ** 1.4 for k in range(1, 10)]
    decays = [0.9 / k ** 0.8 for k in range(1, 10)]
    tone = s.partials(n, sr, freq, amps, decays=decays)
    env = s.envelope(n, sr, 0.004, ring, gate + 0.4)
    x = tone * env * vel
    return np.stack([x, x])


@instrument
def bell(sr, freq, gate, vel):
    """Electric-piano bell: FM with a decaying index plus a faint high tine."""
    release = 0.9
    n = int((gate + release) * sr)
    body = s.fm(n, sr, freq, 1.0, 1.5 * vel, 0.45)
    tine = s.fm(n, sr, freq * 4.0, 1.0, 0.6, 0.05) * np.exp(-np.arange(n) / sr / 0.12)
    env = s.envelope(n, sr, 0.006, release, gate, decay=1.3, sustain=0.35)
    x = (body + 0.10 * tine) * env * vel
    detuned = s.fm(n, sr, freq, 1.0, 1.5 * vel, 0.45, detune=4.0) * env * vel
    return np.stack([0.6 * x + 0.4 * detuned, 0.4 * x + 0.6 * detuned])


@instrument
def flute(sr, freq, gate, vel):
    """A breathy soft flute with a vibrato that grows into long notes."""
    release = 0.35
    n = int((gate + release) * sr)
    tone = s.partials(n, sr, freq, [1.0, 0.22, 0.07, 0.025], vibrato=(4.8, 0.14, 0.6))
    seed = int(freq * 1000) % 100000
    breath = s.band(s.noise(n, seed), sr, freq * 1.5, freq * 5.0)
    breath /= max(np.max(np.abs(breath)), 1e-9)
    env = s.envelope(n, sr, 0.11, release, gate, decay=2.0, sustain=0.8)
    x = (tone + 0.05 * breath) * env * vel
    return np.stack([x, x])


def parse_token(tok, where):
    body, _, vel = tok.partition("@")
    notes, sep, beats = body.rpartition(":")
    if not sep:
        raise ValueError("%s: token %r has no duration" % (where, tok))
    beats = float(beats)
    vel = float(vel) if vel else 1.0
    if notes == "r":
        return beats, []
    return beats, [(s.note_freq(n), vel) for n in notes.split("+")]


def parse(text):
    score = {"voices": {}, "patterns": {}, "plays": []}
    for lineno, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].split()
        if not line:
            continue
        where = "line %d" % lineno
        cmd, args = line[0], line[1:]
        if cmd in ("tempo", "meter", "bars"):
            score[cmd] = float(args[0])
        elif cmd == "voice":
            name, inst = args[0], args[1]
            if inst not in INSTRUMENTS:
                raise ValueError("%s: unknown instrument %r" % (where, inst))
            opts = {"gain": 1.0, "pan": 0.0, "reverb": 0.0, "echo": 0.0}
            for key, val in zip(args[2::2], args[3::2]):
                if key not in opts:
                    raise ValueError("%s: unknown voice option %r" % (where, key))
                opts[key] = float(val)
            score["voices"][name] = dict(opts, instrument=inst)
        elif cmd == "pattern":
            score["patterns"][args[0]] = [parse_token(t, where) for t in args[1:]]
        elif cmd == "play":
            score["plays"].append((args[0], args[1:], where))
        else:
            raise ValueError("%s: unknown statement %r" % (where, cmd))
    return score


def events(score):
    """(voice, start beat, beats, freq, velocity) of every note."""
    total = score["bars"] * score["meter"]
    out = []
    for voice, items, where in score["plays"]:
        if voice not in score["voices"]:
            raise ValueError("%s: unknown voice %r" % (where, voice))
        beat = 0.0
        for item in items:
            if item in score["patterns"]:
                tokens = score["patterns"][item]
            elif ":" in item:
                tokens = [parse_token(item, where)]
            else:
                raise ValueError("%s: unknown pattern %r" % (where, item))
            for beats, notes in tokens:
                for freq, vel in notes:
                    out.append((voice, beat, beats, freq, vel))
                beat += beats
        if beat > total + 1e-9:
            raise ValueError("%s: voice %s runs %.2f beats past the loop" % (where, voice, beat - total))
    return out


def add_wrapped(buf, x, start):
    """Add x into the circular buffer buf from sample `start` on."""
    n = buf.shape[-1]
    pos = start % n
    while x.shape[-1]:
        take = min(n - pos, x.shape[-1])
        buf[:, pos:pos + take] += x[:, :take]
        x = x[:, take:]
        pos = 0


def render(score, sr):
    beat_s = 60.0 / score["tempo"]
    n = int(round(score["bars"] * score["meter"] * beat_s * sr))
    voices = {name: np.zeros((2, n)) for name in score["voices"]}
    for voice, beat, beats, freq, vel in events(score):
        v = score["voices"][voice]
        x = INSTRUMENTS[v["instrument"]](sr, freq, beats * beat_s, vel)
        add_wrapped(voices[voice], x, int(round(beat * beat_s * sr)))
    dry = np.zeros((2, n))
    send = np.zeros((2, n))
    echo_send = np.zeros((2, n))
    for name, v in score["voices"].items():
        x = voices[name] * v["gain"]
        angle = (v["pan"] + 1.0) * np.pi / 4  # constant-power pan
        x = x * np.array([[np.cos(angle)], [np.sin(angle)]]) * np.sqrt(2.0)
        dry += x
        send += x * v["reverb"]
        echo_send += x * v["echo"]
    # ping-pong echo of a dotted eighth, circular like everything else
    d = int(round(0.75 * beat_s * sr))
    echo = np.zeros((2, n))
    for k in range(1, 5):
        tap = np.roll(echo_send, d * k, axis=1) * (0.45 ** k)
        echo += tap[::-1] if k % 2 else tap
    echo = np.stack([s.band(echo[0], sr, 200.0, 5000.0), s.band(echo[1], sr, 200.0, 5000.0)])
    ir = s.reverb_ir(sr, 3.2, 0.9, 1234, predelay=0.025, bright=7000.0)
    wet = s.convolve(send + 0.5 * echo, ir, circular=True)
    mix = dry + 0.8 * echo + 0.9 * wet
    mix -= mix.mean(axis=1, keepdims=True)
    return mix * (0.5 / np.max(np.abs(mix)))


def main(score_path, out_raw, sr=44100):
    with open(score_path, encoding="utf-8") as f:
        score = parse(f.read())
    mix = render(score, sr)
    s.write_raw_stereo16(out_raw, mix)
    rms = np.sqrt(np.mean(mix ** 2))
    print("music: %.2f s, peak %.1f dBFS, rms %.1f dBFS" % (
        mix.shape[1] / sr, s.db(np.max(np.abs(mix))), s.db(rms)), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
