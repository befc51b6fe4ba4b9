"""Builds cursor.cur, the game's mouse pointer, from the drawing cursor.txt.

The file is a Windows cursor: an ICONDIR of type 2 with one 32 x 32 entry that
carries the hotspot, then a BITMAPINFOHEADER DIB of 32 bits per pixel (BGRA,
rows bottom-up, height field doubled for the AND mask) and the 1-bit AND mask.
A soft shadow below and to the right of the arrow lives in the alpha channel.
"""

import struct
import sys

COLOURS = {
    "W": (255, 255, 255),
    "O": (244, 138, 32),
    "o": (255, 192, 112),
    "d": (190, 88, 14),
}
SHADOW = (0, 18, 36)
SHADOW_ALPHA = 0.5
SHADOW_OFFSET = (2, 2)


def parse(text):
    hotspot, size, rows = None, None, []
    for line in text.splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("hotspot "):
            hotspot = tuple(int(v) for v in line.split()[1:3])
        elif line.startswith("size "):
            size = tuple(int(v) for v in line.split()[1:3])
        else:
            rows.append(line)
    w, h = size
    if len(rows) != h or any(len(r) != w for r in rows):
        raise ValueError("the drawing must be %d rows of %d pixels" % (h, w))
    for r in rows:
        if set(r) - set(COLOURS) - {"."}:
            raise ValueError("unknown colour in row %r" % r)
    return hotspot, rows


def blur(grid, w, h, radius):
    """Two passes of a box blur: a soft, roughly Gaussian falloff."""
    for _ in range(2):
        out = [[0.0] * w for _ in range(h)]
        for y in range(h):
            for x in range(w):
                acc, n = 0.0, 0
                for dy in range(-radius, radius + 1):
                    for dx in range(-radius, radius + 1):
                        yy, xx = y + dy, x + dx
                        if 0 <= yy < h and 0 <= xx < w:
                            acc += grid[yy][xx]
                        n += 1
                out[y][x] = acc / n
        grid = out
    return grid


def pixels(rows):
    """RGBA rows, top-down."""
    h, w = len(rows), len(rows[0])
    ox, oy = SHADOW_OFFSET
    shade = [[0.0] * w for _ in range(h)]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch != "." and 0 <= y + oy < h and 0 <= x + ox < w:
                shade[y + oy][x + ox] = 1.0
    shade = blur(shade, w, h, 1)
    out = []
    for y, row in enumerate(rows):
        line = []
        for x, ch in enumerate(row):
            if ch != ".":
                line.append(COLOURS[ch] + (255,))
            else:
                a = int(round(255 * SHADOW_ALPHA * shade[y][x]))
                line.append(SHADOW + (a,) if a else (0, 0, 0, 0))
        out.append(line)
    return out


def cursor_bytes(rgba, hotspot):
    h, w = len(rgba), len(rgba[0])
    xor = bytearray()
    for row in reversed(rgba):                  # DIB rows go bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rgba):
        bits = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:                       # 1 = transparent
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return header + entry + image


def main(src, out):
    with open(src, encoding="utf-8") as f:
        hotspot, rows = parse(f.read())
    rgba = pixels(rows)
    if rgba[hotspot[1]][hotspot[0]][3] != 255:
        raise SystemExit("the hotspot must lie on the arrow")
    with open(out, "wb") as f:
        f.write(cursor_bytes(rgba, hotspot))
    if len(sys.argv) > 3:                        # optional preview picture
        from PIL import Image
        img = Image.new("RGBA", (len(rows[0]), len(rows)))
        img.putdata([px for row in rgba for px in row])
        bg = Image.new("RGBA", img.size, (0, 85, 125, 255))
        Image.alpha_composite(bg, img).resize((256, 256), Image.NEAREST).save(sys.argv[3])


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
