#!/usr/bin/python3
"""Composes mock-ups of the game's screens from the built pictures, the way
the game lays them out, so the artwork can be judged as a whole.

    /usr/bin/python3 tools/art/mockup.py [--scale K] [OUTDIR]   (default /tmp/tiberlund-mockup)

Writes welcome.png, cross.png, triangle.png, the panels and contact.png. With
--scale 2 or 3 the screens are composed from the pictures drawn for that
factor (assets/pictures@Kx), every place and the labels' text multiplied by K.
"""
import argparse
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = Path(__file__).resolve().parents[2]
PIC = ROOT / "assets" / "pictures"
LIME = (0, 255, 0)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
DESKTOP = (96, 96, 96)
K = 1  # the factor the screens are composed at


def pic(name):
    folder = PIC if K == 1 else PIC.parent / f"pictures@{K}x"
    return Image.open(folder / (name + ".png")).convert("RGB")


class Surface:
    """A parent (the window or a panel) with its client area and clipping;
    places and sizes in the game's pixels."""

    def __init__(self, w, h, colour):
        self.img = Image.new("RGB", (w * K, h * K), colour)

    def draw(self, name_or_img, x, y):
        x, y = x * K, y * K
        im = pic(name_or_img) if isinstance(name_or_img, str) else name_or_img
        arr = np.asarray(im)
        keyed = tuple(arr[-1, 0]) == LIME
        mask = None
        if keyed:
            mask = Image.fromarray((~np.all(arr == LIME, axis=2)).astype(np.uint8) * 255, "L")
        self.img.paste(im, (x, y), mask)

    def label(self, text, x, y, right=False):
        x, y = x * K, y * K
        d = ImageDraw.Draw(self.img)
        f = ImageFont.truetype(FONT, 16 * K)
        if right:
            x -= d.textlength(text, font=f)
        d.text((x, y), text, font=f, fill=(255, 255, 255))

    def child(self, surface, x, y):
        self.img.paste(surface.img, (x * K, y * K))


def cross_holes():
    for r in range(7):
        for c in range(7):
            if (r < 2 or r > 4) and (c < 2 or c > 4):
                continue
            yield r, c, 40 + 48 * c, 72 + 48 * r


def triangle_holes():
    for r in range(5):
        for k in range(r + 1):
            yield r, k, 158 - 30 * r + 60 * k, 40 + 48 * r


def window(triangle=False, welcome=False, panel=None):
    win = Surface(592, 460, (0, 85, 125))
    win.draw("skin", -4, 0)
    for r, c, x, y in cross_holes():
        win.draw("cross_hole", x, y)
    for r, c, x, y in cross_holes():
        if (r, c) not in ((3, 3), (3, 4), (1, 3)):
            win.draw("cross_peg", x, y)
    win.draw("cross_mark", 88, 216)
    win.draw("icon_peg", 480, 211)
    win.draw("icon_score", 480, 251)
    win.label("29", 468, 219, right=True)
    win.label("150", 468, 259, right=True)
    win.draw("word_triangle", 28, 25)
    win.draw("word_cross", 120, 24)
    win.draw("back", 40, 367)
    win.draw("flag_cz_small", 466, 298)
    win.draw("flag_gb_small", 432, 314)
    menu = Surface(107, 22, (0, 0, 0))
    menu.draw("menu", 1, 1)
    win.child(menu, 410, 48)
    big = Surface(107, 106, (0, 0, 0))
    for name, y in (("menu_novahra", 1), ("menu_napoveda", 22), ("menu_hiskore", 43),
                    ("menu_about", 64), ("menu_konec", 85)):
        big.draw(name, 1, y)
    win.child(big, 410, 75)
    if triangle:
        lv = Surface(369, 354, (0, 85, 125))
        lv.draw("tri_background", -13, -8)
        lv.draw("tri_board", 44, 40)
        for r, k, x, y in triangle_holes():
            lv.draw("tri_hole", x, y)
        for r, k, x, y in triangle_holes():
            if (r, k) not in ((2, 1), (1, 1)):
                lv.draw("tri_peg", x, y)
        lv.draw("tri_mark", 98, 136)
        lv.draw("back", 0, 312)
        win.child(lv, 40, 55)
    s2 = Surface(107, 22, (0, 0, 0))
    s2.draw("save_cz", 1, 1)
    win.child(s2, 410, 185)
    if panel:
        panel(win)
    if welcome:
        wp = Surface(495, 391, (0, 35, 70))
        wp.draw("welcome", 1, 2)
        wp.draw("welcome_triangle", 230, 135)
        wp.draw("welcome_cross", 348, 135)
        wp.draw("close", 472, 8)
        win.child(wp, 26, 21)
    return shaped(win.img)


def shaped(img):
    """Shows the window as the desktop sees it: outside the region and on
    lime pixels of the skin, the desktop shows through."""
    out = Image.new("RGB", (600 * K, 468 * K), DESKTOP)
    arr = np.asarray(img).copy()
    inside = np.zeros((460 * K, 592 * K), dtype=bool)
    for line in (ROOT / "assets" / "region.txt").read_text().split("\n"):
        if line.strip():
            l, t, r, b = (v * K for v in map(int, line.split()))
            inside[t:b, l:min(r, 592 * K)] = True
    skin = np.asarray(pic("skin"))[:, 4 * K:596 * K]
    inside &= ~np.all(skin == LIME, axis=2)
    arr[~inside] = DESKTOP
    out.paste(Image.fromarray(arr), (4 * K, 4 * K))
    return out


def help_panel(lang):
    def put(win):
        p = Surface(366, 354, (0, 85, 125))
        p.draw("help_" + lang, -13, -8)
        p.draw("flag_cz_big", 304, 72)
        p.draw("flag_gb_big", 304, 32)
        p.draw("close", 336, 8)
        win.child(p, 35, 55)
    return put


def about_panel(win):
    p = Surface(374, 354, (0, 85, 125))
    p.draw("about", -13, -8)
    p.draw("close", 336, 8)
    win.child(p, 35, 55)


def score_panels(win):
    s = Surface(306, 207, (0, 85, 125))
    s.draw("score_panel", 0, 0)
    s.draw("close", 272, 176)
    s.draw("save_ok", 209, 80)
    s.label("1550", 31, 33)
    s.label("950", 31, 103)
    s.label("12050", 119, 103)
    win.child(s, 88, 112)


def best_panel(win):
    b = Surface(306, 206, (0, 85, 125))
    b.draw("best_panel", 0, 0)
    b.draw("close", 284, 176)
    b.label("950", 139, 52)
    b.label("12050", 139, 103)
    win.child(b, 88, 112)
    f = Surface(306, 95, (212, 208, 200))
    f.draw("send_form", -1, 0)
    d = ImageDraw.Draw(f.img)
    sans = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11 * K)
    for (x, y), text in (((96, 3), "přezdívka"), ((96, 21), "váš e-mail"), ((96, 37), "např. smtp.example.org")):
        d.rectangle((x * K, y * K, (x + 110) * K - 1, (y + 21) * K - 1), fill=(255, 255, 255),
                    outline=(120, 120, 120), width=K)
        d.text(((x + 3) * K, (y + 4) * K), text, font=sans, fill=(0, 0, 0))
    for y in (8, 24):
        d.rectangle((264 * K, y * K, 277 * K - 1, (y + 13) * K - 1), fill=(255, 255, 255),
                    outline=(80, 80, 80), width=K)
        d.line(tuple(v * K for v in (266, y + 6, 269, y + 9, 274, y + 3)), fill=(0, 0, 0), width=2 * K)
    f.draw("close", 284, 3)
    win.child(f, 88, 312)


def contact():
    names = sorted(p.stem for p in PIC.glob("*.png"))
    cells = []
    for n in names:
        im = pic(n)
        scale = 3 if im.width <= 50 else (2 if im.width <= 110 else 1)
        im = im.resize((im.width * scale, im.height * scale), Image.NEAREST)
        cells.append((n, im))
    width, x, y, rowh = 1300, 0, 0, 0
    places = []
    for n, im in cells:
        if x + im.width > width:
            x, y, rowh = 0, y + rowh + 18, 0
        places.append((n, im, x, y))
        x += im.width + 10
        rowh = max(rowh, im.height)
    sheet = Image.new("RGB", (width, y + rowh + 18), (60, 60, 60))
    d = ImageDraw.Draw(sheet)
    for n, im, x, y in places:
        sheet.paste(im, (x, y + 14))
        d.text((x, y), n, fill=(255, 255, 255))
    return sheet


def main():
    global K
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--scale", type=int, choices=(1, 2, 3), default=1)
    parser.add_argument("outdir", nargs="?", default="/tmp/tiberlund-mockup")
    args = parser.parse_args()
    K = args.scale
    out = Path(args.outdir)
    out.mkdir(parents=True, exist_ok=True)
    window(welcome=True).save(out / "welcome.png")
    window().save(out / "cross.png")
    window(triangle=True).save(out / "triangle.png")
    window(panel=help_panel("cz")).save(out / "help_cz.png")
    window(panel=help_panel("en")).save(out / "help_en.png")
    window(panel=about_panel).save(out / "about.png")
    window(panel=score_panels).save(out / "score.png")
    window(panel=best_panel).save(out / "best.png")
    contact().save(out / "contact.png")
    print(out)


if __name__ == "__main__":
    main()
