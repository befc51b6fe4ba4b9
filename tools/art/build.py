#!/usr/bin/python3
"""Builds every picture of Tiberlund, the program icon and the window region
from the SVG sources in svg/.

    /usr/bin/python3 tools/art/build.py [--out DIR]

Writes assets/pictures/*.png, assets/icon/icon-*.png and assets/region.txt
(under DIR instead of the repository when --out is given). Keyed pictures
(pure lime in the bottom-left pixel) are flattened onto exactly what lies
behind them in the game, so their anti-aliased edges carry no green.
"""
import argparse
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
# The part of a 44x44 hole box that the hole picture covers (and a little more).
_yy, _xx = np.mgrid[0:44, 0:44]
DISC = (_xx + 0.5 - 22) ** 2 + (_yy + 0.5 - 22) ** 2 <= 16 ** 2

# Menu entries and save buttons: file, text, style.
ENTRIES = [
    ("menu_newgame", "New game"), ("menu_help", "Help"), ("menu_hiscore", "Hi-score"),
    ("menu_about", "About"), ("menu_quit", "Quit"), ("menu_novahra", "Nová hra"),
    ("menu_napoveda", "Nápověda"), ("menu_hiskore", "Nejlepší skóre"), ("menu_konec", "Konec hry"),
]
SAVES = [("save_en", "Save score"), ("save_cz", "Uložit skóre")]


class Builder:
    def __init__(self, root):
        self.root = Path(root)
        self.pictures = self.root / "assets" / "pictures"
        self.made = {}

    def put(self, name, arr, size):
        A.save(arr, self.pictures / (name + ".png"), size)
        self.made[name] = arr

    def keyed(self, name, svg, size, behind, threshold=0.5):
        arr = A.keyed(A.render(svg, *size), behind, threshold)
        arr[-1, 0] = A.LIME
        self.check_keyed(name, arr)
        self.put(name, arr, size)
        return arr

    def opaque(self, name, svg, size, behind=A.BLACK):
        arr = A.opaque(A.render(svg, *size), behind)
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

    @staticmethod
    def crop(arr, x, y, w, h):
        """An RGB float crop of a built picture, as a backdrop."""
        if x < 0 or y < 0 or x + w > arr.shape[1] or y + h > arr.shape[0]:
            raise ValueError("backdrop crop outside the picture")
        return arr[y:y + h, x:x + w].astype(np.float64) / 255.0

    # --- the window -------------------------------------------------------
    def skin(self):
        rgba = A.render("skin.svg", 600, 460)
        skin = A.keyed(rgba, OUTSIDE)
        rects = region.reduce_to(region.bands(skin), REGION_RECTS)
        # Frame pixels that the region leaves out would never show: key them.
        skin = region.key_outside(skin, rects)
        skin[-1, 0] = A.LIME
        self.check_keyed("skin", skin)
        self.put("skin", skin, (600, 460))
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
        hole_rgba = A.render("cross_hole.svg", 44, 44)
        hole = A.over(hole_rgba, A.FIELD)
        self.keyed("cross_hole", "cross_hole.svg", (44, 44), A.FIELD)
        peg_rgba = A.render("cross_peg.svg", 44, 44)
        peg = A.over(peg_rgba, hole)
        self.keyed("cross_peg", "cross_peg.svg", (44, 44), hole)
        self.keyed("cross_mark", "cross_mark.svg", (44, 44), peg)

    def triangle_board(self):
        scene = A.template("tri_scene.svg")
        full = A.render(scene, 418, 367)
        self.opaque("tri_background", scene, (418, 367), A.FIELD)
        # The plate alone, without what lies behind it, tells which pixels of
        # the board picture belong to the board.
        plate = A.render(scene.replace('<g id="behind">', '<g id="behind" display="none">'), 418, 367)
        bx, by = 44 + 13, 40 + 8  # the board picture's place in the background
        board = A.to_bytes(A.over(full, A.FIELD))[by:by + 221, bx:bx + 275].copy()
        board[plate[by:by + 221, bx:bx + 275, 3] < 0.5] = A.LIME
        board[-1, 0] = A.LIME
        self.check_keyed("tri_board", board)
        self.put("tri_board", board, (275, 221))
        # Every hole must sit on plain plate.
        bg = self.made["tri_background"]
        for r in range(1, 6):
            for k in range(1, r + 1):
                left = 158 - 30 * (r - 1) + 60 * (k - 1) + 13
                top = 40 + 48 * (r - 1) + 8
                under = bg[top:top + 44, left:left + 44][DISC].astype(int)
                if np.abs(under - np.array(PLATE)).max() > 2:
                    raise ValueError(f"Triangle hole {r},{k} does not lie on plain plate")
        hole = A.over(A.render("tri_hole.svg", 44, 44), PLATE)
        self.keyed("tri_hole", "tri_hole.svg", (44, 44), PLATE)
        peg = A.over(A.render("tri_peg.svg", 44, 44), hole)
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
            under = self.made[name][y:y + 20, x:x + 20].reshape(-1, 3).astype(int)
            if np.abs(under - np.array(CLOSE_BEHIND)).max() > 6:
                raise ValueError(f"{name}: the close X does not lie on dark blue")

    def icons(self):
        for px in (32, 48, 64, 128, 256):
            rgba = A.render("icon.svg", px, px)
            A.save(A.to_bytes(rgba), self.root / "assets" / "icon" / f"icon-{px}.png", (px, px))

    def all(self):
        self.skin()
        self.window_pieces()
        self.cross_board()
        self.triangle_board()
        self.flags()
        self.menu()
        self.close()
        self.panels()
        self.icons()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(Path(__file__).resolve().parents[2]))
    args = parser.parse_args()
    Builder(args.out).all()


if __name__ == "__main__":
    main()
