#!/usr/bin/env python3
"""Draws the ticker bar's background and shape, content/pictures/1098.png.

A dark bar with rounded ends on pure green: the bar takes its shape from
the picture less the green (the corners cut), keeps the ends as drawn and
stretches the middle to its width, and scales the whole to its height. The
edges are hard (no smoothing into the green), so no green fringe shows.
Run it after changing the drawing and commit the picture:

    python3 orbisk_res/draw_ticker_bar.py

Only the Python standard library is used.
"""

import os
import struct
import zlib

WIDTH, HEIGHT, RADIUS = 80, 20, 7
KEY = (0, 255, 0)
TOP = (52, 66, 92)
BOTTOM = (18, 24, 36)
RIM = (96, 114, 146)


def inside(x, y):
    """Whether the pixel centre lies in the rounded rectangle."""
    cx = min(max(x + 0.5, RADIUS), WIDTH - RADIUS)
    cy = min(max(y + 0.5, RADIUS), HEIGHT - RADIUS)
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= RADIUS ** 2


def colour(x, y):
    if not inside(x, y):
        return KEY
    edge = any(not inside(x + dx, y + dy) if 0 <= x + dx < WIDTH and 0 <= y + dy < HEIGHT else True
               for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
    if edge:
        return RIM
    t = y / (HEIGHT - 1)
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))


def png(pixels):
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    pixels = [[colour(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "content", "pictures", "1098.png")
    with open(path, "wb") as out:
        out.write(png(pixels))


if __name__ == "__main__":
    main()
