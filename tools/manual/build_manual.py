"""Builds Manual.html from manual.html.in: fills in the board drawings.

The page is self-contained (inline CSS and SVG, no scripts, no external
resources). Placeholders in the template look like {{NAME}}.
"""

import re
import sys

FIELD = "#00557d"
FRAME = "#002346"
HOLE = "#00324d"
HOLE_RIM = "#2a7aa3"
ORANGE = "#f48a20"


def defs(prefix):
    return (
        '<defs>'
        '<radialGradient id="%s-peg" cx="0.38" cy="0.35" r="0.7">'
        '<stop offset="0" stop-color="#ffd39a"/><stop offset="0.45" stop-color="%s"/>'
        '<stop offset="1" stop-color="#a9520c"/></radialGradient>'
        '<radialGradient id="%s-mark" cx="0.38" cy="0.35" r="0.7">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="0.6" stop-color="#e8eef2"/>'
        '<stop offset="1" stop-color="#8fa6b5"/></radialGradient>'
        '</defs>' % (prefix, ORANGE, prefix))


def hole(x, y, prefix, state):
    """state: 'empty', 'peg', 'mark' (the chosen peg) or 'gone' (just jumped over)."""
    out = ['<circle cx="%g" cy="%g" r="13" fill="%s" stroke="%s" stroke-width="2"/>' % (x, y, HOLE, HOLE_RIM)]
    if state == "peg":
        out.append('<circle cx="%g" cy="%g" r="10" fill="url(#%s-peg)"/>' % (x, y, prefix))
    elif state == "mark":
        out.append('<circle cx="%g" cy="%g" r="10" fill="url(#%s-mark)"/>' % (x, y, prefix))
    elif state == "gone":
        out.append('<circle cx="%g" cy="%g" r="10" fill="none" stroke="%s" stroke-width="2" '
                   'stroke-dasharray="3 3"/>' % (x, y, ORANGE))
    return "".join(out)


def svg(width, height, body, label):
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d" width="%d" height="%d" '
            'role="img" aria-label="%s"><rect x="1" y="1" width="%d" height="%d" rx="14" fill="%s" '
            'stroke="%s" stroke-width="2"/>%s</svg>' % (width, height, width, height, label,
                                                       width - 2, height - 2, FIELD, FRAME, body))


def cross_board(prefix, label):
    step, margin = 36, 30
    body = [defs(prefix)]
    for row in range(7):
        for col in range(7):
            if 2 <= row <= 4 or 2 <= col <= 4:
                state = "empty" if (row, col) == (3, 3) else "peg"
                body.append(hole(margin + col * step, margin + row * step, prefix, state))
    size = 2 * margin + 6 * step
    return svg(size, size, "".join(body), label)


def triangle_board(prefix, label):
    dx, dy, margin = 44, 36, 30
    width = 2 * margin + 4 * dx
    body = [defs(prefix)]
    for row in range(5):
        for i in range(row + 1):
            x = width / 2 + (i - row / 2) * dx
            y = margin + row * dy
            body.append(hole(x, y, prefix, "empty" if (row, i) == (2, 1) else "peg"))
    return svg(width, 2 * margin + 4 * dy, "".join(body), label)


def jump_step(prefix, states, label, arrow=False):
    step, margin = 36, 26
    body = [defs(prefix)]
    for i, st in enumerate(states):
        body.append(hole(margin + i * step, 32, prefix, st))
    if arrow:
        body.append('<path d="M %g 10 Q %g -6 %g 10" fill="none" stroke="#ffffff" stroke-width="2.5" '
                    'stroke-linecap="round"/><path d="M %g 10 l -7 -3 l 2 7 z" fill="#ffffff"/>'
                    % (margin, margin + step, margin + 2 * step, margin + 2 * step))
    return svg(2 * margin + (len(states) - 1) * step, 62, "".join(body), label)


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
