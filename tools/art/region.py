"""Derives the window's outline, as rectangles, from the keyed skin."""
import numpy as np

SKIN_SHIFT = 4  # the skin is drawn 4 px left of the window


def row_spans(skin):
    """For each row of the skin, the one [x0, x1) run of non-lime pixels, or None."""
    solid = ~np.all(skin == (0, 255, 0), axis=2)
    spans = []
    for y, row in enumerate(solid):
        xs = np.flatnonzero(row)
        if xs.size == 0:
            spans.append(None)
            continue
        if xs[-1] - xs[0] + 1 != xs.size:
            raise ValueError(f"skin row {y} has more than one run of frame pixels")
        spans.append((int(xs[0]), int(xs[-1]) + 1))
    return spans


def bands(skin):
    """Merges rows with the same run into rectangles (left, top, right, bottom),
    in window coordinates, right and bottom exclusive."""
    rects = []
    for y, span in enumerate(row_spans(skin)):
        if span is None:
            continue
        x0, x1 = span[0] - SKIN_SHIFT, span[1] - SKIN_SHIFT
        if rects and rects[-1][3] == y and rects[-1][0] == x0 and rects[-1][2] == x1:
            rects[-1][3] = y + 1
        else:
            rects.append([x0, y, x1, y + 1])
    return [tuple(r) for r in rects]


def write(rects, path):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        for r in rects:
            f.write("%d %d %d %d\n" % r)


def reduce_to(rects, count):
    """Merges neighbouring bands until `count` remain. A merged band keeps
    only the columns both had, so the region never covers a pixel outside
    the frame; the pair that loses the fewest pixels goes first."""
    rects = [list(r) for r in rects]
    if len(rects) < count:
        raise ValueError(f"the skin's outline gives {len(rects)} bands, fewer than {count}")
    while len(rects) > count:
        best = None
        for i in range(len(rects) - 1):
            a, b = rects[i], rects[i + 1]
            if a[3] != b[1]:
                continue
            left, right = max(a[0], b[0]), min(a[2], b[2])
            loss = (a[2] - a[0] - (right - left)) * (a[3] - a[1]) + (b[2] - b[0] - (right - left)) * (b[3] - b[1])
            if best is None or loss < best[0]:
                best = (loss, i, left, right)
        _, i, left, right = best
        rects[i:i + 2] = [[left, rects[i][1], right, rects[i + 1][3]]]
    return [tuple(r) for r in rects]


def key_outside(skin, rects):
    """Turns every skin pixel outside the rectangles into lime."""
    inside = np.zeros(skin.shape[:2], dtype=bool)
    for left, top, right, bottom in rects:
        inside[top:bottom, max(left + SKIN_SHIFT, 0):right + SKIN_SHIFT] = True
    out = skin.copy()
    out[~inside] = (0, 255, 0)
    return out
