#!/usr/bin/python3
"""Checks the shipped pictures, the program icon and the window region:
sizes, the lime key of each picture, no near-lime fringes, and a region that
follows the skin's frame."""
import os
import sys
from pathlib import Path

from PIL import Image

ROOT = Path(os.environ.get("TIBERLUND_SOURCE_DIR") or Path(__file__).resolve().parents[2])
PICTURES = ROOT / "assets" / "pictures"
LIME = (0, 255, 0)

# name: (width, height, keyed)
PICTURE_TABLE = {
    "skin": (600, 460, True),
    "cross_hole": (44, 44, True), "cross_peg": (44, 44, True), "cross_mark": (44, 44, True),
    "tri_hole": (44, 44, True), "tri_peg": (44, 44, True), "tri_mark": (44, 44, True),
    "tri_background": (418, 367, False), "tri_board": (275, 221, True),
    "icon_peg": (36, 36, True), "icon_score": (36, 36, True),
    "word_triangle": (93, 19, True), "word_cross": (80, 19, True),
    "back": (43, 40, True),
    "flag_cz_small": (30, 18, False), "flag_gb_small": (30, 18, False),
    "flag_cz_big": (46, 29, False), "flag_gb_big": (46, 29, False),
    "close": (20, 20, True),
    "menu": (105, 20, False),
    **{n: (105, 20, False) for n in (
        "menu_newgame", "menu_help", "menu_hiscore", "menu_about", "menu_quit",
        "menu_novahra", "menu_napoveda", "menu_hiskore", "menu_konec", "save_en", "save_cz")},
    "help_cz": (418, 367, False), "help_en": (418, 367, False),
    "score_panel": (306, 207, False), "save_ok": (85, 41, False),
    "best_panel": (306, 206, False), "about": (418, 367, False),
    "welcome": (495, 389, False),
    "welcome_triangle": (30, 30, True), "welcome_cross": (30, 30, True),
    "send_form": (308, 95, False),
}
ICON_SIZES = (32, 48, 64, 128, 256)

failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)


def load(name):
    img = Image.open(PICTURES / (name + ".png"))
    return img, img.convert("RGB")


def near_lime(rgb):
    """Pixels that look lime but are not exactly lime: a key fringe."""
    r, g, b = rgb
    return (r, g, b) != LIME and g > 150 and g - max(r, b) > 110


def test_pictures():
    on_disk = {p.stem for p in PICTURES.glob("*.png")}
    check(on_disk == set(PICTURE_TABLE),
          f"pictures on disk differ from the table: extra {sorted(on_disk - set(PICTURE_TABLE))}, "
          f"missing {sorted(set(PICTURE_TABLE) - on_disk)}")
    for name, (w, h, is_keyed) in sorted(PICTURE_TABLE.items()):
        if name not in on_disk:
            continue
        img, rgb = load(name)
        check(img.size == (w, h), f"{name}: size {img.size}, wanted {(w, h)}")
        if img.mode in ("RGBA", "LA"):
            check(img.getchannel("A").getextrema() == (255, 255), f"{name}: has transparent pixels")
        bottom_left = rgb.getpixel((0, h - 1))
        check((bottom_left == LIME) == is_keyed,
              f"{name}: bottom-left pixel {bottom_left}, keyed should be {is_keyed}")
        fringe = [xy for xy, c in ((i, c) for i, c in enumerate(rgb.getdata())) if near_lime(c)]
        check(not fringe, f"{name}: {len(fringe)} near-lime pixels, first at index {fringe[:1]}")
        if is_keyed and name != "skin":
            lime = sum(1 for c in rgb.getdata() if c == LIME)
            check(0 < lime < w * h, f"{name}: keyed picture with {lime} lime pixels of {w * h}")


def test_pegs_inside_their_box():
    # Pegs and marks are 18x18 pictures drawn 13 px in: nothing outside that box.
    for name in ("cross_peg", "cross_mark", "tri_peg", "tri_mark"):
        _, rgb = load(name)
        outside = [(x, y) for y in range(44) for x in range(44)
                   if not (13 <= x < 31 and 13 <= y < 31) and rgb.getpixel((x, y)) != LIME]
        check(not outside, f"{name}: drawn outside its 18x18 box at {outside[:3]}")
        inside = sum(1 for y in range(13, 31) for x in range(13, 31) if rgb.getpixel((x, y)) != LIME)
        check(inside > 200, f"{name}: only {inside} pixels of peg")


def test_field_is_plain_where_the_board_lies():
    # The Cross holes, the counters and the flags lie on the plain field.
    _, skin = load("skin")
    field = (0, 85, 125)
    for (x0, y0, x1, y1) in ((40, 72, 372, 404), (430, 210, 520, 290), (432, 298, 496, 332)):
        bad = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if skin.getpixel((x + 4, y)) != field]
        check(not bad, f"skin: not plain field at window {bad[:3]} in {(x0, y0, x1, y1)}")


def test_region():
    lines = (ROOT / "assets" / "region.txt").read_text(encoding="ascii").splitlines()
    rects = []
    for i, line in enumerate(lines):
        parts = line.split()
        ok = len(parts) == 4 and all(p.lstrip("-").isdigit() for p in parts)
        check(ok, f"region line {i + 1} is not four integers: {line!r}")
        if ok:
            l, t, r, b = map(int, parts)
            check(l < r and t < b, f"region line {i + 1} is empty: {line!r}")
            rects.append((l, t, r, b))
    check(len(rects) == 92, f"region has {len(rects)} rectangles, wanted 92")
    if not rects:
        return
    box = (min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects), max(r[3] for r in rects))
    check(box == (11, 7, 593, 453), f"region's bounding box {box}, wanted (11, 7, 593, 453)")
    _, skin = load("skin")
    outside = []
    for l, t, r, b in rects:
        for y in range(t, b):
            for x in range(l, r):
                sx = x + 4
                if not (0 <= sx < 600 and 0 <= y < 460) or skin.getpixel((sx, y)) == LIME:
                    outside.append((x, y))
    check(not outside, f"region covers {len(outside)} pixels outside the frame, first {outside[:3]}")
    # The frame itself lies within the region: lime pixels cut the rest.
    covered = set()
    for l, t, r, b in rects:
        for y in range(t, b):
            covered.update((x, y) for x in range(l, r))
    stray = [(x, y) for y in range(460) for x in range(-4, 596)
             if skin.getpixel((x + 4, y)) != LIME and (x, y) not in covered]
    check(not stray, f"skin has {len(stray)} frame pixels outside the region, first {stray[:3]}")


def test_icons():
    for px in ICON_SIZES:
        path = ROOT / "assets" / "icon" / f"icon-{px}.png"
        check(path.exists(), f"{path.name} missing")
        if path.exists():
            img = Image.open(path)
            check(img.size == (px, px), f"{path.name}: size {img.size}")
            check(img.mode in ("RGB", "RGBA"), f"{path.name}: mode {img.mode}")


def main():
    for test in (test_pictures, test_pegs_inside_their_box, test_field_is_plain_where_the_board_lies,
                 test_region, test_icons):
        test()
    for f in failures:
        print("FAIL:", f)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
