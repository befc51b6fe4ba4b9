#!/usr/bin/python3
"""Checks the shipped pictures, the program icon and the window region:
sizes, the lime key of each picture, no near-lime fringes, and a region that
follows the skin's frame; and the pictures drawn for 2x and 3x screens: each
k times its 1x size, the same key, the skin's outline the 1x one in k x k
blocks, and drawn afresh at the scale rather than enlarged."""
import os
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

from PIL import Image, ImageChops, ImageFilter, ImageStat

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
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
FACTORS = (2, 3)
# Next to the key, a pixel whose green exceeds its red and blue by more than
# this is lime bled into the edge (a quarter of lime over the dark blue gives
# about 40); the drawn edges reach 19 (gold over the blue field).
FRINGE_GREEN = 40

failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)


def folder(k):
    return PICTURES if k == 1 else ROOT / "assets" / f"pictures@{k}x"


def load(name, k=1):
    img = Image.open(folder(k) / (name + ".png"))
    return img, img.convert("RGB")


def where(channel, test):
    """A mask (mode "1") of the pixels of a one-channel picture that pass test."""
    return channel.point(lambda v: 255 if test(v) else 0).convert("1")


def lime_mask(rgb):
    r, g, b = rgb.split()
    return ImageChops.logical_and(ImageChops.logical_and(where(r, lambda v: v == 0), where(g, lambda v: v == 255)),
                                  where(b, lambda v: v == 0))


def greener_than(rgb, by):
    """Pixels whose green exceeds both their red and their blue by more than `by`."""
    r, g, b = rgb.split()
    return where(ImageChops.subtract(g, ImageChops.lighter(r, b)), lambda v: v > by)


def count(mask):
    return mask.convert("L").histogram()[255]


def first(mask):
    box = mask.getbbox()
    return None if box is None else box[:2]


def near_lime(rgb):
    """Pixels that look lime but are not exactly lime: a key fringe."""
    g = rgb.getchannel("G")
    near = ImageChops.logical_and(greener_than(rgb, 110), where(g, lambda v: v > 150))
    return ImageChops.logical_and(near, ImageChops.invert(lime_mask(rgb)))


def pictures_on_disk(k):
    return {p.stem for p in folder(k).glob("*.png")}


def test_pictures():
    for k in (1,) + FACTORS:
        on_disk = pictures_on_disk(k)
        check(on_disk == set(PICTURE_TABLE),
              f"{folder(k).name}: pictures on disk differ from the table: extra "
              f"{sorted(on_disk - set(PICTURE_TABLE))}, missing {sorted(set(PICTURE_TABLE) - on_disk)}")
        for name, (w, h, is_keyed) in sorted(PICTURE_TABLE.items()):
            if name not in on_disk:
                continue
            img, rgb = load(name, k)
            what = f"{name} at {k}x"
            check(img.size == (w * k, h * k), f"{what}: size {img.size}, wanted {(w * k, h * k)}")
            if img.mode in ("RGBA", "LA"):
                check(img.getchannel("A").getextrema() == (255, 255), f"{what}: has transparent pixels")
            bottom_left = rgb.getpixel((0, h * k - 1))
            check((bottom_left == LIME) == is_keyed,
                  f"{what}: bottom-left pixel {bottom_left}, keyed should be {is_keyed}")
            fringe = near_lime(rgb)
            check(not fringe.getbbox(), f"{what}: {count(fringe)} near-lime pixels, first at {first(fringe)}")
            if is_keyed and name != "skin":
                lime = count(lime_mask(rgb))
                check(0 < lime < w * h * k * k, f"{what}: keyed picture with {lime} lime pixels of {w * h * k * k}")


def test_no_lime_in_blended_edges():
    # Keyed pictures blend their edges into what lies behind them in the game;
    # lime mixed into those edges would show as a green rim.
    for k in (1,) + FACTORS:
        for name, (_, _, is_keyed) in sorted(PICTURE_TABLE.items()):
            if not is_keyed or name not in pictures_on_disk(k):
                continue
            _, rgb = load(name, k)
            lime = lime_mask(rgb)
            edge = ImageChops.logical_and(lime.convert("L").filter(ImageFilter.MaxFilter(3)).convert("1"),
                                          ImageChops.invert(lime))
            green = ImageChops.logical_and(edge, greener_than(rgb, FRINGE_GREEN))
            check(not green.getbbox(),
                  f"{name} at {k}x: {count(green)} greenish pixels beside the key, first at {first(green)}")


def test_skin_outline_scales_in_blocks():
    # The window's shape at factor k is the 1x shape scaled by k: the skin's
    # lime pixels are exactly the k x k blocks of its 1x lime pixels.
    _, one = load("skin")
    for k in FACTORS:
        if "skin" not in pictures_on_disk(k):
            continue
        _, skin = load("skin", k)
        if skin.size != (one.width * k, one.height * k):
            continue  # test_pictures reports the size
        wanted = lime_mask(one).resize(skin.size, Image.NEAREST)
        wrong = ImageChops.logical_xor(lime_mask(skin), wanted)
        check(not wrong.getbbox(),
              f"skin at {k}x: {count(wrong)} pixels keyed differently from the 1x outline, first at {first(wrong)}")


def mean_difference(a, b):
    return ImageStat.Stat(ImageChops.difference(a, b).convert("L")).mean[0]


def edge_energy(img):
    """The sum of squared differences between neighbouring pixels: an edge
    drawn sharp at k times the size has about k times the energy of the 1x
    edge; one enlarged from 1x and smoothed over k pixels keeps about the 1x
    energy (a third as much at 3x)."""
    grey = img.convert("L")
    w, h = grey.size
    dx = ImageChops.difference(grey.crop((1, 0, w, h)), grey.crop((0, 0, w - 1, h)))
    dy = ImageChops.difference(grey.crop((0, 1, w, h)), grey.crop((0, 0, w, h - 1)))
    return ImageStat.Stat(dx).sum2[0] + ImageStat.Stat(dy).sum2[0]


def test_drawn_afresh_at_each_factor():
    # A 2x or 3x picture is the 1x picture drawn again at the scale: averaged
    # over its k x k blocks it matches the 1x picture (far closer than the 1x
    # picture matches itself moved by one pixel: a picture drawn from the wrong
    # source or put a pixel off lands near 1); its blocks are not flat copies of
    # 1x pixels, as a bitmap's enlarged by repeating pixels would be; and its
    # edges are sharp at the scale: more than twice the edge energy of the 1x
    # picture enlarged smoothly (drawn afresh, the pictures have 2.4 times or
    # more; enlarged with Lanczos or bicubic filters, 1.9 times at most).
    for name, (w, h, _) in sorted(PICTURE_TABLE.items()):
        if name not in pictures_on_disk(1):
            continue
        _, one = load(name)
        moved = (mean_difference(one, ImageChops.offset(one, 1, 0)) +
                 mean_difference(one, ImageChops.offset(one, 0, 1))) / 2
        detail = count(where(ImageChops.difference(one, ImageChops.offset(one, -1, 0)).convert("L"),
                             lambda v: v > 8))
        for k in FACTORS:
            if name not in pictures_on_disk(k):
                continue
            _, big = load(name, k)
            if big.size != (w * k, h * k):
                continue  # test_pictures reports the size
            off = mean_difference(big.reduce(k), one) / moved
            check(off < 0.5, f"{name} at {k}x: differs from its 1x picture by {off:.2f} of a one-pixel shift")
            blocks = big.reduce(k)
            uneven = where(ImageChops.difference(big, blocks.resize(big.size, Image.NEAREST)).convert("L"),
                           lambda v: v > 0).convert("L").reduce(k)
            fine = count(where(uneven, lambda v: v > 0))
            check(fine >= detail / 2,
                  f"{name} at {k}x: only {fine} of its {k}x{k} blocks have detail, the 1x picture has {detail} edges")
            sharp = edge_energy(big) / edge_energy(one.resize(big.size, Image.BILINEAR))
            check(sharp > 2.1, f"{name} at {k}x: edges only {sharp:.2f} times as sharp as the 1x picture enlarged")


def test_pegs_inside_their_box():
    # Pegs and marks are 18x18 pictures drawn 13 px in: nothing outside that box.
    for k in (1,) + FACTORS:
        for name in ("cross_peg", "cross_mark", "tri_peg", "tri_mark"):
            if name not in pictures_on_disk(k):
                continue
            _, rgb = load(name, k)
            box = (13 * k, 13 * k, 31 * k, 31 * k)
            solid = ImageChops.invert(lime_mask(rgb))
            around = solid.copy()
            around.paste(0, box)
            check(not around.getbbox(), f"{name} at {k}x: drawn outside its 18x18 box at {first(around)}")
            inside = count(solid.crop(box))
            check(inside > 200 * k * k, f"{name} at {k}x: only {inside} pixels of peg")


def test_field_is_plain_where_the_board_lies():
    # The Cross board (its upright and its crossbar), the counters and the
    # flags lie on the plain field; the corners beside the cross are free.
    field = (0, 85, 125)
    for k in (1,) + FACTORS:
        if "skin" not in pictures_on_disk(k):
            continue
        _, skin = load("skin", k)
        for (x0, y0, x1, y1) in ((136, 72, 276, 404), (40, 168, 372, 308), (430, 210, 520, 290),
                                 (432, 298, 496, 332)):
            colours = skin.crop(((x0 + 4) * k, y0 * k, (x1 + 4) * k, y1 * k)).getcolors(16)
            check(colours is not None and [c for _, c in colours] == [field],
                  f"skin at {k}x: not plain field in window {(x0, y0, x1, y1)}: {(colours or ['many colours'])[:3]}")


# The welcome panel in window coordinates: left, top, right, bottom (exclusive).
WELCOME_PANEL = (26, 21, 521, 412)


def test_welcome_panel_sits_inside_the_frame():
    # The panel's square corners stand on the frame, a rim of it all round,
    # never over the window's rounded outline.
    l, t, r, b = WELCOME_PANEL
    margin = 2
    for k in (1,) + FACTORS:
        if "skin" not in pictures_on_disk(k):
            continue
        _, skin = load("skin", k)
        ring = lime_mask(skin).crop(((l - margin + 4) * k, (t - margin) * k, (r + margin + 4) * k, (b + margin) * k))
        at = first(ring) or (0, 0)
        check(not ring.getbbox(), f"skin at {k}x: the welcome panel comes within {margin} px of the outline, first "
              f"at window {l - margin + at[0] / k:g},{t - margin + at[1] / k:g}")


def light_ink(rgb):
    """The near-white pixels: the title's letters and the white pegs, not the
    blue plate, its orange rim or the frame's light bevel."""
    r, g, b = rgb.split()
    return where(ImageChops.darker(ImageChops.darker(r, g), b), lambda v: v > 110)


def test_title_plate_not_cut_by_the_welcome_panel():
    # Above the welcome panel only the rim of the title plate shows: no letter
    # or peg reaches from the last row left above the panel's top edge into the
    # first row the panel covers.
    l, t, r, _ = WELCOME_PANEL
    for k in (1,) + FACTORS:
        if "skin" not in pictures_on_disk(k):
            continue
        _, skin = load("skin", k)
        above = light_ink(skin.crop(((l + 4) * k, t * k - 1, (r + 4) * k, t * k)))
        below = light_ink(skin.crop(((l + 4) * k, t * k, (r + 4) * k, t * k + 1)))
        cut = ImageChops.logical_and(above, below)
        check(not cut.getbbox(), f"skin at {k}x: {count(cut)} columns of ink cut by the welcome panel's top edge, "
              f"first at window x {l + (first(cut) or (0, 0))[0] / k:g}")


def test_both_boards_named_alike():
    # The Cross board's name on the skin and the Triangle's on its panel
    # picture stand at the same place in the window, in its free top-left corner.
    field = (0, 85, 125)
    box = (44, 58, 132, 110)  # window coordinates, clear of the Cross holes
    for k in (1,) + FACTORS:
        if not {"skin", "tri_background"} <= pictures_on_disk(k):
            continue
        _, skin = load("skin", k)
        _, tri = load("tri_background", k)
        places = []
        for img, (dx, dy) in ((skin, (4, 0)), (tri, (-27, -47))):
            part = img.crop(tuple(v * k for v in (box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy)))
            ink = ImageChops.invert(ImageChops.logical_and(
                ImageChops.logical_and(where(part.getchannel("R"), lambda v: v == field[0]),
                                       where(part.getchannel("G"), lambda v: v == field[1])),
                where(part.getchannel("B"), lambda v: v == field[2])))
            places.append(ink.getbbox())
        cross, triangle = places
        check(cross is not None and triangle is not None and cross[1] == triangle[1] and cross[3] == triangle[3]
              and abs(cross[0] - triangle[0]) <= 2 * k,
              f"at {k}x: the Cross's name at {cross}, the Triangle's at {triangle}")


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
    # The scalable icon of the desktop's theme: a square SVG picture.
    path = ROOT / "assets" / "icon" / "icon.svg"
    check(path.exists(), f"{path.name} missing")
    if path.exists():
        try:
            svg = ET.parse(path).getroot()
        except ET.ParseError as e:
            check(False, f"{path.name}: not XML: {e}")
            return
        check(svg.tag == "{http://www.w3.org/2000/svg}svg", f"{path.name}: root element {svg.tag}")
        box = svg.get("viewBox", "").split()
        check(len(box) == 4 and box[2] == box[3], f"{path.name}: viewBox {svg.get('viewBox')!r} is not square")


def main():
    for test in (test_pictures, test_no_lime_in_blended_edges, test_skin_outline_scales_in_blocks,
                 test_drawn_afresh_at_each_factor, test_pegs_inside_their_box,
                 test_field_is_plain_where_the_board_lies, test_welcome_panel_sits_inside_the_frame,
                 test_title_plate_not_cut_by_the_welcome_panel, test_both_boards_named_alike, test_region,
                 test_icons):
        test()
    for f in failures:
        print("FAIL:", f)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
