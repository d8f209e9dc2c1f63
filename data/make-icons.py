#!/usr/bin/env python3
"""Draws the program's icons: a small scene whose left half is in colour and
whose right half is the same scene in eight gray levels, converted by 8 x 1
cells as the program converts pictures (each cell takes the level values of
its darkest and brightest pixel, split at the cell's mean).

Writes window-icon.xpm (16 x 16) and program-icon.xpm (32 x 32), compiled into
the program, dapplework-16.png, -32.png, -48.png and -256.png for the desktop,
and dapplework.ico (16, 32, 48 and 256 pixels; the largest as PNG, as Windows
reads it) for the Windows executables' icon resource. The XPM icons use at most
16 colours. Run it from anywhere: python3 data/make-icons.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

OUTLINE = (40, 40, 48)
SKY = (40, 88, 176)
SUN = (252, 216, 64)
HILL = (96, 200, 64)
FIELD = (32, 104, 48)


def scene(u, v):
    """Colour of the scene at u, v in 0..1 (v down)."""
    if (u - 0.50) ** 2 + (v - 0.32) ** 2 < 0.045:
        return SUN
    hill = 0.62 - 0.18 * (1 - ((u - 0.65) * 2.2) ** 2)
    if v > 0.80:
        return FIELD
    if v > hill:
        return HILL
    return SKY


def level_value(g):
    return (g >> 5) * 32 + 15


def gray(rgb):
    b, g, r = rgb[2], rgb[1], rgb[0]
    return min(255, (2 * b + 4 * g + r + 3) // 7)


def draw(size):
    pixels = [[None] * size for _ in range(size)]
    inner = range(1, size - 1)
    half = size // 2
    for y in inner:
        for x in inner:
            pixels[y][x] = scene((x - 1) / (size - 2), (y - 1) / (size - 2))
    # The right half in gray cells of 8 pixels (a 16-pixel icon has one).
    for y in inner:
        for start in range(half, size, 8):
            xs = [x for x in range(start, min(start + 8, size)) if x in inner]
            values = [gray(pixels[y][x]) for x in xs]
            mean = sum(values) // len(values)
            dark, bright = level_value(min(values)), level_value(max(values))
            for x, g in zip(xs, values):
                v = bright if g > mean else dark
                pixels[y][x] = (v, v, v)
    for i in range(size):
        for j in (0, size - 1):
            pixels[i][j] = OUTLINE
            pixels[j][i] = OUTLINE
    # A white line between the two halves.
    for y in inner:
        pixels[y][half - 1] = (255, 255, 255)
    return pixels


def write_xpm(path, name, pixels):
    colours = sorted({p for row in pixels for p in row})
    assert len(colours) <= 16, len(colours)
    keys = "abcdefghijklmnop"
    key = {c: keys[i] for i, c in enumerate(colours)}
    size = len(pixels)
    lines = [f'"{size} {size} {len(colours)} 1",']
    for c in colours:
        lines.append('"%s c #%02X%02X%02X",' % ((key[c],) + c))
    for row in pixels:
        lines.append('"' + "".join(key[p] for p in row) + '",')
    lines[-1] = lines[-1].rstrip(",")
    with open(path, "w") as f:
        f.write("/* XPM */\n/* Drawn by data/make-icons.py. */\n")
        f.write(f"static const char* const {name}[] = {{\n")
        f.write("\n".join(lines) + "\n};\n")


def write_png(path, pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def ico_image(pixels):
    """One icon image: a 24-bit bottom-up bitmap and its (all opaque) mask."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 24, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes(v for p in row for v in p[::-1]) for row in reversed(pixels))  # blue, green, red
    mask_row = (size + 31) // 32 * 4
    return header + colour + b"\0" * (mask_row * size)


def png_bytes(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_ico(path, images):
    entries, data = b"", b""
    offset = 6 + 16 * len(images)
    for pixels in images:
        size = len(pixels)
        # 256 pixels: a PNG, and 0 in the entry's one-byte width and height.
        image = png_bytes(pixels) if size >= 256 else ico_image(pixels)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 24, len(image),
                               offset + len(data))
        data += image
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + entries + data)


icons = []
for size, name, xpm in ((16, "window_icon_xpm", "window-icon.xpm"), (32, "program_icon_xpm", "program-icon.xpm")):
    pixels = draw(size)
    write_xpm(os.path.join(HERE, xpm), name, pixels)
    write_png(os.path.join(HERE, f"dapplework-{size}.png"), pixels)
    icons.append(pixels)
for size in (48, 256):
    pixels = draw(size)
    write_png(os.path.join(HERE, f"dapplework-{size}.png"), pixels)
    icons.append(pixels)
write_ico(os.path.join(HERE, "dapplework.ico"), icons)
