#!/usr/bin/python3
"""Checks the shipped sounds, music, counter font, cursor, manual and starting
score file: their formats and the properties the game relies on."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from fontTools.ttLib import TTFont

ROOT = Path(os.environ.get("TIBERLUND_SOURCE_DIR") or Path(__file__).resolve().parents[2])

# name: (bits, rate, data bytes); the sound player relies on these lengths
WAVES = {
    "klik": (16, 11000, 1510),
    "wrong": (8, 11025, 2703),
    "new": (8, 11025, 26155),
    "win": (8, 11025, 25986),
}


def wave_samples(data, bits):
    """Samples as floats in [-1, 1]."""
    if bits == 8:
        return [(b - 128) / 128.0 for b in data]
    return [v / 32768.0 for (v,) in struct.iter_unpack("<h", data)]


class Waves(unittest.TestCase):
    def test_format_and_length(self):
        for name, (bits, rate, size) in WAVES.items():
            with self.subTest(wave=name):
                raw = (ROOT / "assets" / "sounds" / (name + ".wav")).read_bytes()
                pad = size % 2
                self.assertEqual(len(raw), 44 + size + pad, "canonical header, data, pad byte")
                riff, riff_size, wave = struct.unpack_from("<4sI4s", raw, 0)
                self.assertEqual((riff, wave), (b"RIFF", b"WAVE"))
                self.assertEqual(riff_size, len(raw) - 8)
                fmt_id, fmt_size, tag, channels, sr, byte_rate, align, bps = struct.unpack_from(
                    "<4sIHHIIHH", raw, 12)
                self.assertEqual((fmt_id, fmt_size, tag, channels), (b"fmt ", 16, 1, 1))
                self.assertEqual((sr, bps), (rate, bits))
                self.assertEqual((align, byte_rate), (bits // 8, rate * bits // 8))
                data_id, data_size = struct.unpack_from("<4sI", raw, 36)
                self.assertEqual((data_id, data_size), (b"data", size))
                if pad:
                    self.assertEqual(raw[-1:], b"\x00")

    def test_sound_is_clean(self):
        """Audible, never clipped, and silent at both ends (no click when it
        starts or stops)."""
        for name, (bits, _, size) in WAVES.items():
            with self.subTest(wave=name):
                raw = (ROOT / "assets" / "sounds" / (name + ".wav")).read_bytes()
                x = wave_samples(raw[44:44 + size], bits)
                peak = max(abs(v) for v in x)
                self.assertGreater(peak, 0.4, "too quiet")
                self.assertLess(peak, 0.97, "clipped")
                edge = 0.02
                self.assertLessEqual(max(abs(v) for v in x[:2] + x[-8:]), edge, "click at an end")


def ogg_crc(page):
    crc = 0
    for byte in page:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def ogg_pages(raw):
    pos = 0
    while pos < len(raw):
        if raw[pos:pos + 4] != b"OggS":
            raise ValueError("no page at byte %d" % pos)
        flags, granule, serial, seq, crc, nseg = struct.unpack_from("<BqIIIB", raw, pos + 5)
        lacing = raw[pos + 27:pos + 27 + nseg]
        end = pos + 27 + nseg + sum(lacing)
        page = bytearray(raw[pos:end])
        page[22:26] = b"\0\0\0\0"
        yield {"flags": flags, "granule": granule, "serial": serial, "seq": seq,
               "crc_ok": ogg_crc(page) == crc, "body": raw[pos + 27 + nseg:end]}
        pos = end


class Music(unittest.TestCase):
    def test_vorbis_loop(self):
        path = ROOT / "data" / "music.ogg"
        raw = path.read_bytes()
        self.assertLessEqual(len(raw), 1100 * 1024)
        pages = list(ogg_pages(raw))
        self.assertTrue(all(p["crc_ok"] for p in pages), "page checksum")
        self.assertEqual(len({p["serial"] for p in pages}), 1, "one logical stream")
        self.assertEqual([p["seq"] for p in pages], list(range(len(pages))))
        self.assertTrue(pages[0]["flags"] & 2, "beginning of stream")
        self.assertTrue(pages[-1]["flags"] & 4, "end of stream")
        ident = pages[0]["body"]
        self.assertEqual(ident[:7], b"\x01vorbis")
        version, channels, rate = struct.unpack_from("<IBI", ident, 7)
        self.assertEqual(version, 0)
        self.assertIn(channels, (1, 2))
        self.assertIn(rate, (22050, 44100))
        seconds = pages[-1]["granule"] / rate
        self.assertGreaterEqual(seconds, 60)
        self.assertLessEqual(seconds, 120)


class Font(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.font = TTFont(ROOT / "data" / "thorazin.ttf")

    def test_names(self):
        names = self.font["name"]
        self.assertEqual(names.getDebugName(1), "thorazin")
        self.assertEqual(names.getDebugName(4), "thorazin")
        win = [r for r in names.names if r.nameID == 1 and r.platformID == 3]
        self.assertTrue(win, "a Windows family name")
        self.assertTrue(all(r.toUnicode() == "thorazin" for r in win))

    def test_truetype_with_metrics(self):
        f = self.font
        self.assertIn("glyf", f)
        self.assertIn(f["head"].unitsPerEm, (1000, 2048))
        for table in ("OS/2", "hhea", "hmtx", "maxp", "post", "cmap", "loca"):
            self.assertIn(table, f)
        glyf = f["glyf"]
        ymax = max(getattr(glyf[g], "yMax", 0) for g in f.getGlyphOrder())
        ymin = min(getattr(glyf[g], "yMin", 0) for g in f.getGlyphOrder())
        os2, hhea = f["OS/2"], f["hhea"]
        # nothing may reach outside the line box, or the labels would cut it off
        self.assertGreaterEqual(os2.usWinAscent, ymax)
        self.assertGreaterEqual(os2.usWinDescent, -ymin)
        self.assertGreaterEqual(hhea.ascent, ymax)
        self.assertLessEqual(hhea.descent, ymin)

    def test_ascii_coverage(self):
        cmap = self.font.getBestCmap()
        glyf = self.font["glyf"]
        missing = [chr(c) for c in range(0x20, 0x7F) if c not in cmap]
        self.assertEqual(missing, [])
        blank = [chr(c) for c in range(0x21, 0x7F) if glyf[cmap[c]].numberOfContours == 0]
        self.assertEqual(blank, [], "printable characters drawn empty")

    def test_counter_digits_share_one_width(self):
        """The counters are right-aligned; equal digit widths keep them steady."""
        cmap, hmtx = self.font.getBestCmap(), self.font["hmtx"]
        widths = {hmtx[cmap[ord(c)]][0] for c in "0123456789"}
        self.assertEqual(len(widths), 1)


class Cursor(unittest.TestCase):
    def test_windows_cursor(self):
        raw = (ROOT / "cursor.cur").read_bytes()
        reserved, kind, count = struct.unpack_from("<HHH", raw, 0)
        self.assertEqual((reserved, kind, count), (0, 2, 1))
        w, h, colours, _, hot_x, hot_y, size, offset = struct.unpack_from("<BBBBHHII", raw, 6)
        self.assertEqual((w, h, colours), (32, 32, 0))
        self.assertEqual(offset + size, len(raw))
        (hdr, bw, bh, planes, bpp, compression) = struct.unpack_from("<IiiHHI", raw, offset)
        self.assertEqual((hdr, bw, bh, planes, bpp, compression), (40, 32, 64, 1, 32, 0))
        self.assertEqual(size, 40 + 32 * 32 * 4 + 32 * 4)
        px = raw[offset + 40:offset + 40 + 4096]
        mask = raw[offset + 40 + 4096:]

        def alpha(x, y):  # y counted from the top; the bitmap is stored bottom-up
            return px[((31 - y) * 32 + x) * 4 + 3]

        def masked(x, y):
            return bool(mask[(31 - y) * 4 + x // 8] & (0x80 >> (x % 8)))

        for y in range(32):
            for x in range(32):
                self.assertEqual(masked(x, y), alpha(x, y) == 0, "AND mask at %d,%d" % (x, y))
        # the hotspot is the pointer's tip: opaque, with nothing opaque above it
        self.assertLess(hot_x, 32)
        self.assertLess(hot_y, 32)
        self.assertEqual(alpha(hot_x, hot_y), 255)
        above = [(x, y) for y in range(hot_y) for x in range(32) if alpha(x, y) == 255]
        self.assertEqual(above, [])
        # a soft shadow: some pixels only partly transparent
        self.assertTrue(any(0 < alpha(x, y) < 255 for y in range(32) for x in range(32)))


class Manual(unittest.TestCase):
    def test_self_contained_bilingual_page(self):
        text = (ROOT / "Manual.html").read_text(encoding="utf-8")
        self.assertTrue(text.startswith("<!DOCTYPE html>"))
        self.assertRegex(text, r'<section[^>]*lang="cs"')
        self.assertRegex(text, r'<section[^>]*lang="en"')
        external = re.findall(r'<(?:script|link|img|iframe)\b|\bsrc=|url\(\s*["\']?(?:https?:|//)|@import', text)
        self.assertEqual(external, [])

    def test_built_from_its_source_and_the_game_pictures(self):
        # Manual.html is what tools/manual makes of its template and the game's
        # pictures: an edit made to the page alone, or a picture changed since,
        # shows here (and would be lost, or stale, at the next rebuild).
        with tempfile.TemporaryDirectory() as tmp:
            built = Path(tmp) / "Manual.html"
            subprocess.run([sys.executable, str(ROOT / "tools" / "manual" / "build_manual.py"),
                            str(ROOT / "tools" / "manual" / "manual.html.in"), str(built)], check=True,
                           env={**os.environ, "PYTHONDONTWRITEBYTECODE": "1"})
            self.assertTrue(built.read_bytes() == (ROOT / "Manual.html").read_bytes(),
                            "Manual.html differs from what bash tools/manual/build.sh makes")


class ScoreFile(unittest.TestCase):
    def test_starting_scores(self):
        self.assertEqual((ROOT / "data" / "score.dat").read_bytes(), b"0\r\n0\r\n")


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=1).result
    sys.exit(0 if result.wasSuccessful() else 1)
