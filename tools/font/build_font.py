"""Builds data/thorazin.ttf from the grid drawings in glyphs.txt.

Each drawing is turned into outlines: every filled cell or half cell becomes a
clockwise polygon, the edges that two neighbouring pieces share cancel out, and
what is left is joined into closed contours without redundant points. The font
is written with fontTools' FontBuilder (TrueType glyf outlines).
"""

import math
import sys
from collections import defaultdict

from fontTools.agl import UV2AGL
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "thorazin"
UPM = 1000
CELL = 125
ROWS = 9
ABOVE = 7                 # rows above the baseline
CAP = ABOVE * CELL        # 875
XHEIGHT = 5 * CELL        # 625
DESCENT = 2 * CELL        # 250
ASCENT = 1000             # line: 16 px above the baseline, 4 px below at 16 px/em
VERSION = "1.000"
# A fixed date (2024-05-17) for head.created/modified keeps the file reproducible.
TIMESTAMP = 3798921600

# Corners of a cell, in grid units (x right, y up): lower-left origin.
BL, BR, TR, TL = (0, 0), (1, 0), (1, 1), (0, 1)
# Clockwise (y up) outlines of each cell kind.
SHAPES = {
    "#": [BL, TL, TR, BR],
    "r": [TR, BR, BL],   # lower-right half
    "7": [BL, TL, BR],   # lower-left half
    "L": [TL, TR, BR],   # upper-right half
    "J": [BL, TL, TR],   # upper-left half
}


def parse(text):
    """{codepoint: rows} from the drawing file."""
    glyphs = {}
    lines = [ln.rstrip("\n") for ln in text.splitlines()]
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith(";"):
            continue
        if not line.startswith("glyph "):
            raise ValueError("line %d: expected 'glyph', got %r" % (i, line))
        key = line[6:]
        cp = int(key[2:], 16) if key.startswith("U+") else ord(key)
        if len(key) != 1 and not key.startswith("U+"):
            raise ValueError("line %d: bad glyph key %r" % (i, key))
        rows = [ln.strip() for ln in lines[i:i + ROWS]]
        i += ROWS
        width = len(rows[0])
        for r in rows:
            if len(r) != width or set(r) - set(".#r7LJ"):
                raise ValueError("glyph %r: bad row %r" % (chr(cp), r))
        if cp in glyphs:
            raise ValueError("glyph %r drawn twice" % chr(cp))
        glyphs[cp] = rows
    return glyphs


def contours(rows):
    """Closed clockwise contours (lists of grid points) of a drawing."""
    edges = set()
    for r, row in enumerate(rows):
        y0 = ABOVE - 1 - r
        for c, ch in enumerate(row):
            if ch == ".":
                continue
            pts = [(c + dx, y0 + dy) for dx, dy in SHAPES[ch]]
            for a, b in zip(pts, pts[1:] + pts[:1]):
                if (b, a) in edges:
                    edges.remove((b, a))      # shared with a neighbour: inside
                else:
                    edges.add((a, b))
    out = defaultdict(list)
    for a, b in sorted(edges):
        out[a].append(b)
    loops = []
    while out:
        start = min(out)
        loop = [start]
        prev_dir = None
        cur = start
        while True:
            nexts = out[cur]
            if len(nexts) > 1 and prev_dir is not None:
                # at a point where two contours touch, keep turning right so
                # each contour stays a simple loop
                nexts.sort(key=lambda p: turn(prev_dir, (p[0] - cur[0], p[1] - cur[1])))
            nxt = nexts.pop(0)
            if not nexts:
                del out[cur]
            prev_dir = (nxt[0] - cur[0], nxt[1] - cur[1])
            cur = nxt
            if cur == start:
                break
            loop.append(cur)
        loops.append(simplify(loop))
    return loops


def turn(d_in, d_out):
    """Sort key: the sharpest right turn first, then straight on, then left."""
    cross = d_in[0] * d_out[1] - d_in[1] * d_out[0]
    dot = d_in[0] * d_out[0] + d_in[1] * d_out[1]
    return math.atan2(cross, dot)


def simplify(loop):
    """Drop points that lie on a straight line between their neighbours."""
    changed = True
    while changed and len(loop) > 3:
        changed = False
        for i in range(len(loop)):
            a, b, c = loop[i - 1], loop[i], loop[(i + 1) % len(loop)]
            if (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]) == 0:
                del loop[i]
                changed = True
                break
    return loop


def glyph_name(cp):
    if cp == 0x20:
        return "space"
    return UV2AGL.get(cp, "uni%04X" % cp)


def draw(loops):
    pen = TTGlyphPen(None)
    for loop in loops:
        pen.moveTo((loop[0][0] * CELL, loop[0][1] * CELL))
        for x, y in loop[1:]:
            pen.lineTo((x * CELL, y * CELL))
        pen.closePath()
    return pen.glyph()


def notdef():
    """An empty box, the glyph for characters the font lacks."""
    pen = TTGlyphPen(None)
    w, h, t = 4 * CELL, CAP, CELL // 2
    for pts in ([(0, 0), (0, h), (w, h), (w, 0)], [(t, t), (w - t, t), (w - t, h - t), (t, h - t)]):
        pen.moveTo(pts[0])
        for p in pts[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph(), w + CELL


def build(drawings, out_path):
    order = [".notdef"]
    cmap, glyf, metrics = {}, {}, {}
    g, adv = notdef()
    glyf[".notdef"] = g
    metrics[".notdef"] = (adv, 0)
    for cp in sorted(drawings):
        name = glyph_name(cp)
        rows = drawings[cp]
        order.append(name)
        cmap[cp] = name
        glyf[name] = draw(contours(rows))
        metrics[name] = (len(rows[0]) * CELL + CELL, 0)
    cmap[0xA0] = "space"   # no-break space looks like a space

    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyf)
    glyf_table = fb.font["glyf"]
    hmtx = {}
    for name, (adv, _) in metrics.items():
        gl = glyf_table[name]
        gl.recalcBounds(glyf_table)
        hmtx[name] = (adv, getattr(gl, "xMin", 0) if gl.numberOfContours else 0)
    fb.setupHorizontalMetrics(hmtx)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    fb.setupHead(unitsPerEm=UPM, created=TIMESTAMP, modified=TIMESTAMP, fontRevision=1.0)
    fb.setupNameTable({
        "copyright": "Copyright (c) 2024 Quillon Games",
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": "QuillonGames: thorazin Regular: " + VERSION,
        "fullName": FAMILY,
        "version": "Version " + VERSION,
        "psName": FAMILY,
        "manufacturer": "Quillon Games",
        "designer": "Quillon Games",
        "description": "The counter font of Tiberlund: a squared display face drawn on a grid.",
        "licenseDescription": "This Font Software is licensed under the SIL Open Font License, "
                              "Version 1.1. This license is available with a FAQ at: "
                              "https://openfontlicense.org",
        "licenseInfoURL": "https://openfontlicense.org",
        "typographicFamily": FAMILY,
        "typographicSubfamily": "Regular",
    })
    fb.setupOS2(
        version=4,
        achVendID="QUIL",
        usWeightClass=400,
        usWidthClass=5,
        fsType=0,
        fsSelection=0x40 | 0x80,        # REGULAR, USE_TYPO_METRICS
        sTypoAscender=ASCENT,
        sTypoDescender=-DESCENT,
        sTypoLineGap=0,
        usWinAscent=ASCENT,
        usWinDescent=DESCENT,
        sxHeight=XHEIGHT,
        sCapHeight=CAP,
        usDefaultChar=0,
        usBreakChar=0x20,
        usMaxContext=1,
        ulUnicodeRange1=1 << 0,         # Basic Latin
        ulCodePageRange1=1 << 0,        # Latin 1
        panose={"bFamilyType": 2, "bSerifStyle": 11, "bWeight": 6, "bProportion": 3,
                "bContrast": 2, "bStrokeVariation": 2, "bArmStyle": 2,
                "bLetterForm": 2, "bMidline": 2, "bXHeight": 4},
    )
    fb.setupPost(isFixedPitch=0, underlinePosition=-CELL, underlineThickness=CELL)
    fb.setupMaxp()
    fb.font["gasp"] = gasp()
    fb.font.recalcTimestamp = False
    fb.save(out_path)


def gasp():
    from fontTools.ttLib import newTable
    t = newTable("gasp")
    t.version = 1
    t.gaspRange = {0xFFFF: 0x000F}      # smooth (grayscale) at every size
    return t


def main(src, out):
    with open(src, encoding="utf-8") as f:
        drawings = parse(f.read())
    missing = [chr(c) for c in range(0x20, 0x7F) if c not in drawings]
    if missing:
        raise SystemExit("glyphs missing: %r" % "".join(missing))
    build(drawings, out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
