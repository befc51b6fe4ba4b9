"""Helpers for turning the SVG sources into the game's pictures.

Pictures are rendered with rsvg-convert into RGBA arrays of floats (0..1),
flattened onto the colour that lies behind them in the game and written as
plain RGB PNG files without any metadata, so that a rebuild gives identical
bytes. Keyed pictures get pure lime wherever the drawing is (nearly) empty.
"""
import io
import subprocess
from pathlib import Path

import numpy as np
from PIL import Image

LIME = (0, 255, 0)
FIELD = (0, 85, 125)
WELCOME = (0, 35, 70)
BLACK = (0, 0, 0)

HERE = Path(__file__).resolve().parent
SVG_DIR = HERE / "svg"


def render(svg, width, height):
    """Renders SVG text (or a file name under svg/) to an HxWx4 float array."""
    if isinstance(svg, Path) or (isinstance(svg, str) and svg.endswith(".svg") and "<" not in svg):
        data = (SVG_DIR / svg).read_bytes()
    else:
        data = svg.encode("utf-8")
    png = subprocess.run(
        ["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png"],
        input=data, stdout=subprocess.PIPE, check=True).stdout
    img = Image.open(io.BytesIO(png)).convert("RGBA")
    if img.size != (width, height):
        raise ValueError(f"{svg}: rendered {img.size}, wanted {(width, height)}")
    return np.asarray(img, dtype=np.float64) / 255.0


def template(name, **values):
    """Reads svg/<name> and fills in {KEY} placeholders."""
    text = (SVG_DIR / name).read_text(encoding="utf-8")
    for key, value in values.items():
        text = text.replace("{" + key + "}", str(value))
    return text


def as_float(rgb):
    """A colour triple or an RGB array (0..255) as floats 0..1."""
    arr = np.asarray(rgb, dtype=np.float64)
    return arr / 255.0


def over(rgba, behind):
    """Composites an RGBA float picture over a colour or an RGB float array."""
    if isinstance(behind, tuple):
        behind = np.broadcast_to(as_float(behind), rgba.shape[:2] + (3,))
    a = rgba[..., 3:4]
    return rgba[..., :3] * a + behind * (1.0 - a)


def to_bytes(rgb):
    return np.clip(np.rint(rgb * 255.0), 0, 255).astype(np.uint8)


def keyed(rgba, behind, threshold=0.5):
    """Flattens onto `behind` and turns every pixel whose coverage is below
    `threshold` into pure lime. Returns a uint8 RGB array."""
    out = to_bytes(over(rgba, behind))
    empty = rgba[..., 3] < threshold
    out[empty] = LIME
    return out


def opaque(rgba, behind):
    return to_bytes(over(rgba, behind))


def is_near_lime(arr):
    """Pixels that a viewer would take for lime but are not exactly lime."""
    r, g, b = (arr[..., i].astype(int) for i in range(3))
    exact = (r == 0) & (g == 255) & (b == 0)
    near = (g - np.maximum(r, b) > 110) & (g > 150)
    return near & ~exact


def save(arr, path, size=None):
    arr = np.ascontiguousarray(arr)
    if size is not None and (arr.shape[1], arr.shape[0]) != tuple(size):
        raise ValueError(f"{path}: size {arr.shape[1]}x{arr.shape[0]}, wanted {size}")
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    mode = "RGBA" if arr.shape[2] == 4 else "RGB"
    Image.fromarray(arr, mode).save(path, format="PNG", optimize=True)


def load_rgb(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.uint8)
