#!/usr/bin/python3
"""Takes pictures of the error box from the real game under Xvfb, to compare
two builds pixel by pixel.

Usage: tools/screenshots/error_box.py path/to/tiberlund OUT_DIR [FACTOR]

Writes, at the factor (GDK_SCALE, 1 unless given):
  startup.png          the box at start, when data/score.dat is missing
  startup-pressed.png  the same with OK held down by the mouse
  startup-off.png      OK still held, the mouse dragged off it
  wrapped.png          over the game: a long score file line that is no number,
                       wrapped, cut inside its long words and after 16 lines
  wrapped-screen.png   the whole screen then: the game under the box
  missing.png          over the game: the score file gone again
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "py"))

if len(sys.argv) < 3:
    sys.exit(__doc__)
os.environ["TIBERLUND_BINARY"] = os.path.abspath(sys.argv[1])
OUT = os.path.abspath(sys.argv[2])
K = int(sys.argv[3]) if len(sys.argv) > 3 else 1

import e2e_support as e2e  # noqa: E402 - after the binary is named
from PIL import ImageGrab  # noqa: E402

# The long line: words, a word longer than a line, letters of two bytes, and
# more than the box ever shows.
LONG_LINE = ("Der Punktestand ist nicht lesbar: "
             + "ščřžýáíé " * 6
             + "x" * 150 + " "
             + " ".join(f"Wort{n}" for n in range(300)))


class BoxRun(e2e.Run):
    """The game started in a directory without the score file: its first
    window is the error box."""

    def _start_game(self):
        self.stderr_path = os.path.join(self.dir, "game-stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.game = self.spawn([e2e.BINARY], cwd=self.dir, stdout=e2e.subprocess.DEVNULL,
                                   stderr=err)

    def box(self):
        """(id, x, y, w, h) of the shown error box: titled as the game, not of its size."""
        out = self.xdotool("search", "--onlyvisible", "--name", "^Tiberlund$", check=False)
        for wid in out.split():
            self.wid = wid
            try:
                geometry = self.geometry()
            except RuntimeError:
                continue
            if geometry[2:] != (e2e.WIN_W * K, e2e.WIN_H * K):
                return (wid, *geometry)
        return None

    def game_window(self):
        out = self.xdotool("search", "--onlyvisible", "--name", "^Tiberlund$", check=False)
        for wid in out.split():
            self.wid = wid
            if self.geometry()[2:] == (e2e.WIN_W * K, e2e.WIN_H * K):
                return (wid, *self.geometry())
        return None

    def screen(self):
        return ImageGrab.grab(xdisplay=self.display).convert("RGB")

    def still(self):
        """The screen once two pictures of it a little apart are alike."""
        last = self.screen()
        for _ in range(40):
            time.sleep(0.25)
            now = self.screen()
            if now.tobytes() == last.tobytes():
                return now
            last = now
        raise RuntimeError("the screen does not settle")

    def save_box(self, name, box):
        _, x, y, w, h = box
        self.still().crop((x, y, x + w, y + h)).save(os.path.join(OUT, name + ".png"))
        print(f"{name}.png: {w} x {h} at {x}, {y}")

    def move(self, sx, sy):
        self.xdotool("mousemove", "--sync", str(sx), str(sy), check=False)
        time.sleep(0.2)


def no_score_file(directory):
    os.remove(os.path.join(directory, "data", "score.dat"))


def ok_centre(box):
    """The OK button's centre on the screen: 75 x 23, centred, 14 above the bottom."""
    _, x, y, w, h = box
    return x + w // 2, y + h - (2 + 12 + 11) * K


def main():
    os.makedirs(OUT, exist_ok=True)
    screen = (1024, 768) if K == 1 else (3840, 2160)
    with BoxRun(prepare=no_score_file, scale=K, screen=screen) as run:
        park = (screen[0] - 10, screen[1] - 10)
        run.move(*park)
        box = e2e.wait_for(run.box, timeout=15)
        if not box:
            raise RuntimeError("no error box at start: " + run.stderr())
        run.save_box("startup", box)
        cx, cy = ok_centre(box)
        run.move(cx, cy)
        run.xdotool("mousedown", "1")
        run.save_box("startup-pressed", box)
        run.move(box[1] + 20 * K, cy)
        run.save_box("startup-off", box)
        run.xdotool("mouseup", "1")
        run.move(*park)
        run.keys("Escape")

        game = e2e.wait_for(run.game_window, timeout=10)
        if not game:
            raise RuntimeError("the game window did not open")
        run.wid, run.origin = game[0], game[1:3]
        with open(os.path.join(run.dir, "data", "score.dat"), "w", encoding="utf-8") as f:
            f.write("1650\r\n" + LONG_LINE + "\r\n")
        run.click(e2e.CROSS_ICON, settle=0.5)
        run.click(e2e.SAVE_SCORE, settle=0.5)
        run.move(*park)
        box = e2e.wait_for(run.box, timeout=10)
        if not box:
            raise RuntimeError("no error box for the long line")
        run.save_box("wrapped", box)
        run.still().save(os.path.join(OUT, "wrapped-screen.png"))
        run.keys("space")
        if e2e.wait_for(lambda: not run.box(), timeout=5) is not True:
            raise RuntimeError("Space did not close the box")

        no_score_file(run.dir)
        run.wid, run.origin = game[0], game[1:3]
        run.click(e2e.menu_entry("scores"), settle=0.5)
        run.move(*park)
        box = e2e.wait_for(run.box, timeout=10)
        if not box:
            raise RuntimeError("no error box for the missing score file")
        run.save_box("missing", box)
        run.keys("Return")


if __name__ == "__main__":
    main()
