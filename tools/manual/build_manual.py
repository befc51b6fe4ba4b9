"""Builds Manual.html from manual.html.in: fills in the board drawings, made
of the game's own hole, peg and mark pictures and the Triangle's plate
(tools/art/svg), laid out as the game lays out its boards.

The page is self-contained (inline CSS and SVG, no scripts, no external
resources). Placeholders in the template look like {{NAME}}.
"""

import copy
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

FIELD = "#00557d"
FRAME = "#002346"
ORANGE = "#ff9a2e"
# The game's own drawings: the holes, pegs and marks of both boards and the
# Triangle's plate, so the manual shows the boards as the game does.
ART = Path(__file__).resolve().parents[1] / "art" / "svg"
PIECES = ("hole", "peg", "mark")
# Drawings are laid out in the game's pixels and shown at this size.
SHOWN = 0.8


def art(name):
    """An SVG source of the game's pictures, without namespaces, comments or
    the whitespace between elements."""
    root = ET.parse(ART / (name + ".svg")).getroot()
    for el in root.iter():
        el.tag = el.tag.split("}")[-1]
        if el.text is not None and not el.text.strip():
            el.text = None
        if el.tail is not None and not el.tail.strip():
            el.tail = None
    return root


def prefixed(el, prefix):
    """A copy of el whose ids start with prefix, references included, so that
    drawings sharing one page keep apart."""
    el = copy.deepcopy(el)
    ids = {e.get("id") for e in el.iter() if e.get("id")}
    for e in el.iter():
        for key, value in e.attrib.items():
            if key == "id":
                e.set(key, "%s-%s" % (prefix, value))
            elif key == "href" and value[1:] in ids:
                e.set(key, "#%s-%s" % (prefix, value[1:]))
            else:
                e.set(key, re.sub(r"url\(#([^)]+)\)",
                                  lambda m: "url(#%s-%s)" % (prefix, m.group(1)) if m.group(1) in ids
                                  else m.group(0), value))
    return el


def text(el):
    return ET.tostring(el, encoding="unicode")


def pieces(prefix, board):
    """The game's 44 x 44 hole, peg and mark pictures of the board ('cross' or
    'tri'), as symbols."""
    out = []
    for name in ("%s_%s" % (board, piece) for piece in PIECES):
        picture = prefixed(art(name), "%s-%s" % (prefix, name))
        symbol = ET.Element("symbol", {"id": "%s-%s" % (prefix, name), "viewBox": picture.get("viewBox")})
        symbol.extend(list(picture))
        out.append(text(symbol))
    return "<defs>%s</defs>" % "".join(out)


def piece(prefix, name, left, top):
    return '<use href="#%s-%s" x="%g" y="%g" width="44" height="44"/>' % (prefix, name, left, top)


def hole(prefix, board, left, top, state):
    """A hole of the board with its 44 x 44 box at (left, top).
    state: 'empty', 'peg', 'mark' (the chosen peg) or 'gone' (just jumped over)."""
    out = [piece(prefix, board + "_hole", left, top)]
    if state in ("peg", "mark"):
        out.append(piece(prefix, "%s_%s" % (board, state), left, top))
    elif state == "gone":
        out.append('<circle cx="%g" cy="%g" r="9.5" fill="none" stroke="%s" stroke-width="2" '
                   'stroke-dasharray="3 3"/>' % (left + 22, top + 22, ORANGE))
    return "".join(out)


def svg(view, body, label):
    x, y, w, h = view
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="%g %g %g %g" width="%d" height="%d" '
            'role="img" aria-label="%s"><rect x="%g" y="%g" width="%g" height="%g" rx="14" fill="%s" '
            'stroke="%s" stroke-width="2"/>%s</svg>' % (x, y, w, h, round(w * SHOWN), round(h * SHOWN), label,
                                                       x + 1, y + 1, w - 2, h - 2, FIELD, FRAME, body))


def cross_board(prefix, label):
    """The Cross as the game lays it out on the window's field: boxes 48 px apart."""
    body = [pieces(prefix, "cross")]
    for row in range(7):
        for col in range(7):
            if 2 <= row <= 4 or 2 <= col <= 4:
                state = "empty" if (row, col) == (3, 3) else "peg"
                body.append(hole(prefix, "cross", 40 + 48 * col, 72 + 48 * row, state))
    return svg((24, 56, 364, 364), "".join(body), label)


def triangle_board(prefix, label):
    """The Triangle as the game's panel shows it: the plate of its background
    picture (without the panel's field and the board's name) and the holes."""
    scene = prefixed(art("tri_scene"), prefix)
    behind = scene.find("g[@id='%s-behind']" % prefix)
    for el in list(behind):
        if el.tag in ("rect", "text"):
            behind.remove(el)
    body = [pieces(prefix, "tri")] + [text(el) for el in scene]
    for r in range(1, 6):
        for k in range(1, r + 1):
            state = "empty" if (r, k) == (3, 2) else "peg"
            body.append(hole(prefix, "tri", 193 - 30 * (r - 1) + 60 * (k - 1) - 22, 70 + 48 * (r - 1) - 22, state))
    return svg((18, 18, 350, 296), "".join(body), label)


def jump_step(prefix, states, label, arrow=False):
    body = [pieces(prefix, "cross")]
    for i, st in enumerate(states):
        body.append(hole(prefix, "cross", 48 * i, 0, st))
    if arrow:
        body.append('<path d="M 22 4 Q 70 -28 118 4" fill="none" stroke="#ffffff" stroke-width="3" '
                    'stroke-linecap="round"/><path d="M 119 5 l -10 -3 l 4 8 z" fill="#ffffff"/>')
    return svg((-12, -26, 212, 82), "".join(body), label)


def drawings(lang):
    t = {"cs": ("Kříž", "Trojúhelník", "krok"), "en": ("Cross", "Triangle", "step")}[lang]
    return {
        "CROSS": cross_board("c" + lang, t[0]),
        "TRIANGLE": triangle_board("t" + lang, t[1]),
        "JUMP1": jump_step("j1" + lang, ["mark", "peg", "empty", "peg"], t[2] + " 1"),
        "JUMP2": jump_step("j2" + lang, ["mark", "peg", "empty", "peg"], t[2] + " 2", arrow=True),
        "JUMP3": jump_step("j3" + lang, ["empty", "gone", "peg", "peg"], t[2] + " 3"),
    }


def main(src, out):
    with open(src, encoding="utf-8") as f:
        text = f.read()
    values = {}
    for lang in ("cs", "en"):
        for key, val in drawings(lang).items():
            values["%s_%s" % (key, lang.upper())] = val

    def fill(m):
        if m.group(1) not in values:
            raise SystemExit("unknown placeholder {{%s}}" % m.group(1))
        return values[m.group(1)]
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write(re.sub(r"\{\{([A-Z0-9_]+)\}\}", fill, text))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
