#!/usr/bin/env python3
"""Draws the program's icons: the six level keys, the decoy notepad, the
16-pixel default icon (also as raw RGBA) and the bundle icons.

usage: draw_icons.py OUT_DIR
Plain Python (zlib only) so the build needs nothing beyond the interpreter.
"""
import math
import pathlib
import struct
import sys
import zlib

LEVELS = {"normal": (0x2C, 0xA8, 0xDD), "fort": (0x8B, 0x5C, 0xF6), "parano": (0xE0, 0x4A, 0x41)}
TILES = {"light": (0xFF, 0xFF, 0xFF), "dark": (0x1C, 0x1C, 0x1C)}
SHEET = (0xF4, 0xF5, 0xF7)
BAND = (0x3A, 0x7A, 0xD1)
LINE = (0xB0, 0xB5, 0xBD)


def png(width, height, rgba):
    """rgba: bytes, rows top to bottom."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    stride = width * 4
    raw = b"".join(b"\0" + bytes(rgba[y * stride:(y + 1) * stride]) for y in range(height))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """images: list of (size, png bytes); stored as PNG entries."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return head + entries + blobs


# Signed distances in design units (negative inside).
def rounded_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sdf


def capsule(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def sdf(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return sdf


def ring(cx, cy, radius, r):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) - r


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def coverage(size, design, sdf, box=None):
    """Per-pixel coverage (0..1) of a shape drawn on a `design`-unit canvas."""
    scale = size / design
    cov = [0.0] * (size * size)
    x0, y0, x1, y1 = box or (0, 0, design, design)
    px0, py0 = max(0, int(x0 * scale) - 1), max(0, int(y0 * scale) - 1)
    px1, py1 = min(size, int(x1 * scale) + 2), min(size, int(y1 * scale) + 2)
    for py in range(py0, py1):
        y = (py + 0.5) / scale
        row = py * size
        for px in range(px0, px1):
            d = sdf((px + 0.5) / scale, y) * scale
            if d < 0.5:
                cov[row + px] = 1.0 if d <= -0.5 else 0.5 - d
    return cov


def compose(size, layers):
    """layers: list of (coverage, (r, g, b), alpha), painted bottom to top."""
    out = bytearray(size * size * 4)
    for i in range(size * size):
        r = g = b = a = 0.0
        for cov, rgb, alpha in layers:
            sa = cov[i] * alpha
            if sa <= 0.0:
                continue
            na = sa + a * (1 - sa)
            r = (rgb[0] * sa + r * a * (1 - sa)) / na
            g = (rgb[1] * sa + g * a * (1 - sa)) / na
            b = (rgb[2] * sa + b * a * (1 - sa)) / na
            a = na
        out[i * 4:i * 4 + 4] = bytes((round(r), round(g), round(b), round(a * 255)))
    return bytes(out)


def key_icons(size=512):
    tile = coverage(size, 512, rounded_rect(0, 0, 512, 512, 100))
    half = 17.5
    end = (403.0, 133.0)
    direction = ((end[0] - 185) / math.hypot(end[0] - 185, end[1] - 326),
                 (end[1] - 326) / math.hypot(end[0] - 185, end[1] - 326))
    start = (185 + direction[0] * 73.5, 326 + direction[1] * 73.5)
    lower = (-direction[1], direction[0])  # the shaft's lower-right side
    if lower[1] < 0:
        lower = (-lower[0], -lower[1])
    teeth = []
    for back in (28.0, 78.0):
        bx, by = end[0] - direction[0] * back, end[1] - direction[1] * back
        teeth.append(capsule(bx, by, bx + lower[0] * 44, by + lower[1] * 44, half))
    key = union(ring(185, 326, 73.5, half), capsule(*start, *end, half), *teeth)
    key_cov = coverage(size, 512, key, (80, 95, 440, 430))
    icons = {}
    for level, colour in LEVELS.items():
        for theme, tile_colour in TILES.items():
            icons[f"key-{level}-{theme}"] = (size, compose(size, [(tile, tile_colour, 1.0), (key_cov, colour, 1.0)]))
    return icons


def notepad(size):
    """The decoy notepad on a 256-unit canvas."""
    shadow = coverage(size, 256, rounded_rect(58, 48, 209, 235, 10))
    sheet = coverage(size, 256, rounded_rect(52, 36, 203, 223, 10))
    band_shape = lambda x, y: max(rounded_rect(52, 36, 203, 223, 10)(x, y), y - 80)
    band = coverage(size, 256, band_shape)
    lines = []
    for i in range(6):
        y = 104 + 22 * i
        length = 59 if i == 5 else 108
        lines.append(coverage(size, 256, rounded_rect(74, y - 3.5, 74 + length, y + 3.5, 1.5)))
    layers = [(shadow, (0, 0, 0), 0.16), (sheet, SHEET, 1.0), (band, BAND, 1.0)]
    layers += [(c, LINE, 1.0) for c in lines]
    return compose(size, layers)


def default_icon():
    """16 x 16 notepad in exactly four colours (pixel art, no smoothing)."""
    px = [[None] * 16 for _ in range(16)]
    for y in range(1, 15):
        for x in range(3, 13):
            px[y][x] = BAND if y < 4 else SHEET
    px[1][3] = px[1][12] = None  # the sheet's rounded top corners
    for y, end in ((6, 11), (8, 11), (10, 11), (12, 8)):
        for x in range(4, end + 1):
            px[y][x] = LINE
    out = bytearray()
    for row in px:
        for c in row:
            out += bytes((*c, 255)) if c else b"\0\0\0\0"
    return bytes(out)


def main():
    out = pathlib.Path(sys.argv[1])
    (out / "decoy").mkdir(parents=True, exist_ok=True)
    for name, (size, rgba) in key_icons().items():
        (out / f"{name}.png").write_bytes(png(size, size, rgba))
    (out / "notepad.png").write_bytes(png(256, 256, notepad(256)))
    small = default_icon()
    (out / "default.rgba").write_bytes(small)
    (out / "default.png").write_bytes(png(16, 16, small))
    sizes = {s: png(s, s, notepad(s)) for s in (32, 48, 128, 256)}
    (out / "decoy" / "32x32.png").write_bytes(sizes[32])
    (out / "decoy" / "128x128.png").write_bytes(sizes[128])
    (out / "decoy" / "128x128@2x.png").write_bytes(sizes[256])
    (out / "decoy" / "icon.ico").write_bytes(ico([(16, png(16, 16, small))] + sorted(sizes.items())))


if __name__ == "__main__":
    main()
