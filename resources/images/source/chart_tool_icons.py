#!/usr/bin/env python3
"""Draws the chart palette's button icons (21 x 21, RGBA) as PNG files.

The chart type button and the seven drawing tools each get an up and a
pressed image: 'cicn' 14510 / 14710 and 14520 + tool / 14720 + tool (the
pressed one at id + 200). Run from the repository root; the PNGs go to
resources/images and resources/Chart.r names them.
"""
import struct
import zlib

SIDE = 21


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(sum((list(p) for p in row), [])) for row in pixels)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIDE, SIDE, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def canvas(pressed):
    ground = (0x44, 0x44, 0x44, 255) if pressed else (0xDD, 0xDD, 0xDD, 255)
    img = [[ground for _ in range(SIDE)] for _ in range(SIDE)]
    shade = (0x69, 0x69, 0x69, 255) if pressed else (0xAA, 0xAA, 0xAA, 255)
    for i in range(1, SIDE - 1):
        img[SIDE - 2][i] = shade
        img[i][SIDE - 2] = shade
        if not pressed:
            img[1][i] = (255, 255, 255, 255)
            img[i][1] = (255, 255, 255, 255)
    return img


def plot(img, x, y, ink):
    if 0 <= x < SIDE and 0 <= y < SIDE:
        img[y][x] = ink


def line(img, x0, y0, x1, y1, ink):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for s in range(steps + 1):
        plot(img, round(x0 + (x1 - x0) * s / steps), round(y0 + (y1 - y0) * s / steps), ink)


def frame(img, l, t, r, b, ink, corner=0):
    for x in range(l + corner, r - corner + 1):
        plot(img, x, t, ink)
        plot(img, x, b, ink)
    for y in range(t + corner, b - corner + 1):
        plot(img, l, y, ink)
        plot(img, r, y, ink)
    if corner:
        line(img, l, t + corner, l + corner, t, ink)
        line(img, r - corner, t, r, t + corner, ink)
        line(img, l, b - corner, l + corner, b, ink)
        line(img, r - corner, b, r, b - corner, ink)


def oval(img, l, t, r, b, ink):
    import math
    cx, cy, rx, ry = (l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2
    for a in range(0, 360, 4):
        plot(img, round(cx + rx * math.cos(math.radians(a))),
             round(cy + ry * math.sin(math.radians(a))), ink)


def draw(name, pressed):
    img = canvas(pressed)
    ink = (255, 255, 255, 255) if pressed else (0, 0, 0, 255)
    if name == "chart":
        for i, h in enumerate((6, 10, 4)):
            for x in range(5 + 4 * i, 8 + 4 * i):
                line(img, x, 16, x, 16 - h, ink)
        line(img, 4, 17, 17, 17, ink)
    elif name == "select":
        for y in range(4, 15):
            line(img, 7, y, 7 + (y - 4) * 2 // 3, y, ink)
        line(img, 10, 13, 13, 17, ink)
    elif name == "text":
        line(img, 5, 5, 15, 5, ink)
        line(img, 10, 5, 10, 16, ink)
        line(img, 8, 16, 12, 16, ink)
    elif name == "line":
        line(img, 5, 15, 15, 5, ink)
    elif name == "rect":
        frame(img, 4, 6, 16, 14, ink)
    elif name == "round":
        frame(img, 4, 6, 16, 14, ink, corner=2)
    elif name == "oval":
        oval(img, 4, 6, 16, 14, ink)
    elif name == "polygon":
        for a, b in (((5, 14), (8, 5)), ((8, 5), (15, 9)), ((15, 9), (12, 15)), ((12, 15), (5, 14))):
            line(img, a[0], a[1], b[0], b[1], ink)
    return img


ICONS = [("chart", 14510)] + [(n, 14520 + i) for i, n in enumerate(
    ["select", "text", "line", "rect", "round", "oval", "polygon"])]

if __name__ == "__main__":
    for name, ident in ICONS:
        png("resources/images/ChartTool%d.png" % ident, draw(name, False))
        png("resources/images/ChartTool%d.png" % (ident + 200), draw(name, True))
