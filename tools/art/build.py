#!/usr/bin/python3
"""Builds every picture of Tiberlund, the program icon and the window region
from the SVG sources in svg/.

    /usr/bin/python3 tools/art/build.py [--out DIR]

Writes assets/pictures/*.png, the same pictures drawn for screens at two and
three times the pixel density in assets/pictures@2x/ and assets/pictures@3x/
(same names, each k times the size), assets/icon/icon-*.png with the icon's
scalable assets/icon/icon.svg, and assets/region.txt (under DIR instead of the
repository when --out is given). Keyed pictures (pure lime in the bottom-left
pixel) are flattened onto exactly what lies behind them in the game, so their
anti-aliased edges carry no green. At factor k the skin's lime pixels are the
k x k blocks of its 1x lime pixels, so the window's outline scales exactly.
"""
import argparse
import re
import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import artlib as A  # noqa: E402
import region  # noqa: E402

# The navy plate of the Triangle board; the Triangle holes sit on it.
PLATE = (10, 52, 92)
# Dark blue under every close X (panel headers and footers).
CLOSE_BEHIND = A.WELCOME
# Behind the skin's outline, for its outer edge (the desktop is unknown).
OUTSIDE = (0, 12, 28)
REGION_RECTS = 92
# The Cross board in window coordinates: its upright and its crossbar
# (left, top, width, height); the skin's corners beside them are free.
CROSS_ARMS = ((136, 72, 140, 332), (40, 168, 332, 140))
# The pixel densities the pictures are drawn for: 1x, 2x and 3x.
FACTORS = (1, 2, 3)
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def disc(k):
    """The part of a 44x44 hole box (at factor k) that the hole picture covers
    (and a little more)."""
    yy, xx = np.mgrid[0:44 * k, 0:44 * k]
    return (xx + 0.5 - 22 * k) ** 2 + (yy + 0.5 - 22 * k) ** 2 <= (16 * k) ** 2


def picture_dir(root, k):
    return Path(root) / "assets" / ("pictures" if k == 1 else f"pictures@{k}x")

# Menu entries and save buttons: file, text, style.
ENTRIES = [
    ("menu_newgame", "New game"), ("menu_help", "Help"), ("menu_hiscore", "Hi-score"),
    ("menu_about", "About"), ("menu_quit", "Quit"), ("menu_novahra", "Nová hra"),
    ("menu_napoveda", "Nápověda"), ("menu_hiskore", "Nejlepší skóre"), ("menu_konec", "Konec hry"),
]
SAVES = [("save_en", "Save score"), ("save_cz", "Uložit skóre")]


class Builder:
    """Builds the pictures at one factor k: sizes and places are given in the
    game's pixels and multiplied by k here. `base` is the 1x build, whose skin
    gives the outline at every other factor."""

    def __init__(self, root, k=1, base=None):
        if (k == 1) != (base is None):
            raise ValueError("every factor but 1 builds on the 1x pictures")
        self.root = Path(root)
        self.k = k
        self.base = base
        self.pictures = picture_dir(root, k)
        self.made = {}

    def scaled(self, size):
        return (size[0] * self.k, size[1] * self.k)

    def render(self, svg, size):
        return A.render(svg, *self.scaled(size))

    def put(self, name, arr, size):
        A.save(arr, self.pictures / (name + ".png"), self.scaled(size))
        self.made[name] = arr

    def keyed(self, name, svg, size, behind, threshold=0.5):
        arr = A.keyed(self.render(svg, size), behind, threshold)
        arr[-1, 0] = A.LIME
        self.check_keyed(name, arr)
        self.put(name, arr, size)
        return arr

    def opaque(self, name, svg, size, behind=A.BLACK):
        arr = A.opaque(self.render(svg, size), behind)
        if tuple(arr[-1, 0]) == A.LIME:
            raise ValueError(f"{name}: an unkeyed picture must not start lime")
        self.put(name, arr, size)
        return arr

    @staticmethod
    def check_keyed(name, arr):
        near = A.is_near_lime(arr)
        if near.any():
            ys, xs = np.nonzero(near)
            raise ValueError(f"{name}: {near.sum()} near-lime pixels, first at {xs[0]},{ys[0]}")

    def crop(self, arr, x, y, w, h):
        """An RGB float crop of a built picture, as a backdrop; the place and
        size are in the game's pixels."""
        k = self.k
        x, y, w, h = x * k, y * k, w * k, h * k
        if x < 0 or y < 0 or x + w > arr.shape[1] or y + h > arr.shape[0]:
            raise ValueError("backdrop crop outside the picture")
        return arr[y:y + h, x:x + w].astype(np.float64) / 255.0

    # --- the window -------------------------------------------------------
    def skin(self):
        rgba = self.render("skin.svg", (600, 460))
        if self.k == 1:
            skin = A.keyed(rgba, OUTSIDE)
            rects = region.reduce_to(region.bands(skin), REGION_RECTS)
            # Frame pixels that the region leaves out would never show: key them.
            skin = region.key_outside(skin, rects)
            skin[-1, 0] = A.LIME
        else:
            # The outline is the 1x one, each pixel a k x k block. Within it the
            # frame is drawn at full resolution; where a block of the outline
            # reaches past the frame's curve, the 1x pixel's colour fills it, so
            # the edge keeps the tone it has at 1x.
            block = np.ones((self.k, self.k, 1))
            behind = np.kron(self.base.made["skin"].astype(np.float64) / 255.0, block)
            skin = A.opaque(rgba, behind)
            lime = np.all(self.base.made["skin"] == A.LIME, axis=2)
            skin[np.kron(lime, block[..., 0]).astype(bool)] = A.LIME
        self.check_keyed("skin", skin)
        self.put("skin", skin, (600, 460))
        if self.k == 1:
            region.write(rects, self.root / "assets" / "region.txt")

    def window_pieces(self):
        skin = self.made["skin"]

        def on_skin(x, y, w, h):  # window coordinates
            return self.crop(skin, x + region.SKIN_SHIFT, y, w, h)

        self.keyed("word_triangle", "word_triangle.svg", (93, 19), on_skin(28, 25, 93, 19))
        self.keyed("word_cross", "word_cross.svg", (80, 19), on_skin(120, 24, 80, 19))
        self.keyed("icon_peg", "icon_peg.svg", (36, 36), on_skin(480, 211, 36, 36))
        self.keyed("icon_score", "icon_score.svg", (36, 36), on_skin(480, 251, 36, 36))
        field = on_skin(40, 367, 43, 40)
        if np.abs(field - A.as_float(A.FIELD)).max() > 0:
            raise ValueError("the move-back button must lie on the plain field")
        self.keyed("back", "back.svg", (43, 40), A.FIELD)

    def cross_board(self):
        for x, y, w, h in CROSS_ARMS:
            under = self.crop(self.made["skin"], x + region.SKIN_SHIFT, y, w, h)
            if np.abs(under - A.as_float(A.FIELD)).max() > 0:
                raise ValueError("the Cross holes must lie on the plain field")
        hole_rgba = self.render("cross_hole.svg", (44, 44))
        hole = A.over(hole_rgba, A.FIELD)
        self.keyed("cross_hole", "cross_hole.svg", (44, 44), A.FIELD)
        peg_rgba = self.render("cross_peg.svg", (44, 44))
        peg = A.over(peg_rgba, hole)
        self.keyed("cross_peg", "cross_peg.svg", (44, 44), hole)
        self.keyed("cross_mark", "cross_mark.svg", (44, 44), peg)

    def triangle_board(self):
        scene = A.template("tri_scene.svg")
        full = self.render(scene, (418, 367))
        self.opaque("tri_background", scene, (418, 367), A.FIELD)
        # The plate alone, without what lies behind it, tells which pixels of
        # the board picture belong to the board.
        plate = self.render(scene.replace('<g id="behind">', '<g id="behind" display="none">'), (418, 367))
        f = self.k
        bx, by = (44 + 13) * f, (40 + 8) * f  # the board picture's place in the background
        bw, bh = self.scaled((275, 221))
        board = A.to_bytes(A.over(full, A.FIELD))[by:by + bh, bx:bx + bw].copy()
        board[plate[by:by + bh, bx:bx + bw, 3] < 0.5] = A.LIME
        board[-1, 0] = A.LIME
        self.check_keyed("tri_board", board)
        self.put("tri_board", board, (275, 221))
        # Every hole must sit on plain plate.
        bg = self.made["tri_background"]
        under_hole = disc(f)
        for r in range(1, 6):
            for k in range(1, r + 1):
                left = (158 - 30 * (r - 1) + 60 * (k - 1) + 13) * f
                top = (40 + 48 * (r - 1) + 8) * f
                under = bg[top:top + 44 * f, left:left + 44 * f][under_hole].astype(int)
                if np.abs(under - np.array(PLATE)).max() > 2:
                    raise ValueError(f"Triangle hole {r},{k} does not lie on plain plate")
        hole = A.over(self.render("tri_hole.svg", (44, 44)), PLATE)
        self.keyed("tri_hole", "tri_hole.svg", (44, 44), PLATE)
        peg = A.over(self.render("tri_peg.svg", (44, 44)), hole)
        self.keyed("tri_peg", "tri_peg.svg", (44, 44), hole)
        self.keyed("tri_mark", "tri_mark.svg", (44, 44), peg)
        # The move-back button lies on the panel too.
        corner = self.crop(bg, 13, 312 + 8, 43, 40)
        if np.abs(corner - A.as_float(A.FIELD)).max() > 0:
            raise ValueError("the move-back button must lie on plain field in the Triangle panel")

    # --- small pictures ---------------------------------------------------
    def flags(self):
        for size, suffix in (((30, 18), "small"), ((46, 29), "big")):
            self.opaque("flag_cz_" + suffix, "flag_cz.svg", size)
            self.opaque("flag_gb_" + suffix, "flag_gb.svg", size)

    def menu(self):
        self.opaque("menu", "menu.svg", (105, 20))
        for name, text in ENTRIES:
            self.opaque(name, A.template("menu_entry.svg", TEXT=text), (105, 20))
        for name, text in SAVES:
            self.opaque(name, A.template("save_button.svg", TEXT=text), (105, 20))

    def close(self):
        self.keyed("close", "close.svg", (20, 20), CLOSE_BEHIND)

    # --- panels -----------------------------------------------------------
    def panels(self):
        self.opaque("help_cz", "help_cz.svg", (418, 367), A.FIELD)
        self.opaque("help_en", "help_en.svg", (418, 367), A.FIELD)
        self.opaque("about", "about.svg", (418, 367), A.FIELD)
        self.opaque("score_panel", "score_panel.svg", (306, 207), A.FIELD)
        self.opaque("save_ok", "save_ok.svg", (85, 41), A.FIELD)
        self.opaque("best_panel", "best_panel.svg", (306, 206), A.FIELD)
        self.opaque("send_form", "send_form.svg", (308, 95), (212, 208, 200))
        welcome = self.opaque("welcome", "welcome.svg", (495, 389), A.WELCOME)
        # The icons lie at panel (230,135) and (348,135); the picture at (1,2).
        self.keyed("welcome_triangle", "welcome_triangle.svg", (30, 30), self.crop(welcome, 229, 133, 30, 30))
        self.keyed("welcome_cross", "welcome_cross.svg", (30, 30), self.crop(welcome, 347, 133, 30, 30))
        # Under each close X lies the dark blue that the X is blended into.
        for name, x, y in (("help_cz", 349, 16), ("help_en", 349, 16), ("about", 349, 16),
                           ("score_panel", 272, 176), ("best_panel", 284, 176),
                           ("send_form", 285, 3), ("welcome", 471, 6)):
            under = self.crop(self.made[name], x, y, 20, 20).reshape(-1, 3)
            if np.abs(np.rint(under * 255) - np.array(CLOSE_BEHIND)).max() > 6:
                raise ValueError(f"{name}: the close X does not lie on dark blue")

    def all(self):
        self.skin()
        self.window_pieces()
        self.cross_board()
        self.triangle_board()
        self.flags()
        self.menu()
        self.close()
        self.panels()


RIM = re.compile(r'<rect id="rim" x="1" y="1" width="62" height="62" (.*?) stroke-width="2"/>')


def icon_source(px):
    """The icon's source for a picture of px pixels. Its orange rim is 2 of the
    tile's 64 units wide; below 32 pixels that is less than a pixel and would
    smear into a brown line, so there the rim is one whole pixel, flush with
    the picture's edge."""
    text = (A.SVG_DIR / "icon.svg").read_text(encoding="utf-8")
    if not RIM.search(text):
        raise ValueError("icon.svg: the rim is not where the small sizes expect it")
    if px >= 32:
        return text
    unit = 64 / px
    return RIM.sub(lambda m: f'<rect id="rim" x="{unit / 2:.4f}" y="{unit / 2:.4f}" width="{64 - unit:.4f}" '
                   f'height="{64 - unit:.4f}" {m.group(1)} stroke-width="{unit:.4f}"/>', text)


def icons(root):
    """The program icon at every size of the desktop's icon theme, and as a
    scalable picture: the source without its comments."""
    folder = Path(root) / "assets" / "icon"
    for px in ICON_SIZES:
        rgba = A.render(icon_source(px), px, px)
        A.save(A.to_bytes(rgba), folder / f"icon-{px}.png", (px, px))
    text = (A.SVG_DIR / "icon.svg").read_text(encoding="utf-8")
    text = re.sub(r"\n?[ \t]*<!--.*?-->", "", text, flags=re.S)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "icon.svg").write_text(text, encoding="utf-8", newline="\n")


def build(root):
    base = Builder(root)
    base.all()
    for k in FACTORS[1:]:
        Builder(root, k, base).all()
    icons(root)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(Path(__file__).resolve().parents[2]))
    args = parser.parse_args()
    build(args.out)


if __name__ == "__main__":
    main()
