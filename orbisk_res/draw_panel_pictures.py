#!/usr/bin/env python3
"""Draws the panel types' 16 x 16 pictures into content/pictures/<id>.png,
that of the stock caption's button that shows and hides the panelets bar, and
the chart's grid-line button while the grid lines are off.

The frames' panelets bar shows one of these on each "Create ..." button, so
each tells its panel type apart at a glance: a trade list with a clock, a
depth ladder, candles, a newspaper and so on. Shapes are described on a
16 x 16 grid and sampled 4 x 4 times a pixel, so edges come out as the other
pictures of the bundle: crisp where they fall on the grid, lightly smoothed
where they do not. Run it after changing a drawing and commit the pictures:

    python3 orbisk_res/draw_panel_pictures.py

Only the Python standard library is used.
"""

import math
import os
import struct
import zlib

SIZE = 16
SAMPLES = 4

NAVY = (43, 58, 80)
WHITE = (255, 255, 255)
PAPER = (250, 251, 253)
BLUE = (47, 111, 208)
LIGHT_BLUE = (207, 224, 245)
MID_BLUE = (107, 141, 184)
GREEN = (46, 158, 72)
RED = (216, 56, 58)
GREY = (138, 148, 160)
LIGHT_GREY = (190, 197, 206)
ORANGE = (240, 160, 48)
BROWN = (150, 100, 52)
DARK = (38, 48, 60)
YELLOW = (245, 197, 66)


class Canvas:
    def __init__(self):
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(SIZE)] for _ in range(SIZE)]

    def draw(self, inside, colour):
        """Lays `colour` over every pixel as far as `inside(x, y)` covers it."""
        r, g, b = colour
        step = 1.0 / SAMPLES
        for y in range(SIZE):
            for x in range(SIZE):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SAMPLES * SAMPLES)
                br, bg, bb, ba = self.px[y][x]
                out = a + ba * (1 - a)
                mix = lambda top, bottom: (top * a + bottom * ba * (1 - a)) / out
                self.px[y][x] = (mix(r, br), mix(g, bg), mix(b, bb), out)

    def rect(self, x0, y0, x1, y1, colour):
        self.draw(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour)

    def boxed(self, x0, y0, x1, y1, fill, outline=NAVY):
        """A rectangle with a one-pixel outline inside its bounds."""
        self.rect(x0, y0, x1, y1, outline)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def circle(self, cx, cy, r, colour):
        self.draw(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour)

    def polygon(self, points, colour):
        self.draw(lambda x, y: in_polygon(points, x, y), colour)

    def outlined(self, inside, fill, outline=NAVY):
        """A shape in `fill` with a one-pixel rim of `outline`."""
        self.draw(inside, outline)
        self.draw(lambda x, y: all(inside(x + dx, y + dy) for dx, dy in
                                   ((0.9, 0), (-0.9, 0), (0, 0.9), (0, -0.9))), fill)

    def line(self, points, width, colour):
        """A polyline `width` pixels wide with round joints."""
        half = width / 2
        segments = list(zip(points, points[1:]))
        self.draw(lambda x, y: any(distance_to_segment(x, y, a, b) <= half for a, b in segments),
                  colour)

    def save(self, path):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                if a <= 0:
                    raw += bytes(4)
                else:
                    raw += bytes((round(r), round(g), round(b), round(a * 255)))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def in_polygon(points, x, y):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def distance_to_segment(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def pixel_rows(c, x0, y0, rows, colour):
    """Pixels set by hand: '#' in `rows` is a pixel, from (x0, y0) on."""
    for dy, row in enumerate(rows):
        for dx, mark in enumerate(row):
            if mark == "#":
                c.rect(x0 + dx, y0 + dy, x0 + dx + 1, y0 + dy + 1, colour)


def window(c, body=WHITE, title=BLUE):
    """A framed window with a title strip, its body inside [2, 14) x [5, 14)."""
    c.boxed(0, 1, 16, 15, body)
    c.rect(1, 2, 15, 4, title)


# Each drawing, by the picture id the panel type table names.

def time_and_sales(c):
    # Trades listed under a header, each a time and a price, and a clock.
    c.boxed(1, 1, 15, 15, PAPER)
    c.rect(2, 2, 14, 4, BLUE)
    for y, price in ((5, GREEN), (7, RED), (9, GREEN), (11, GREEN), (13, RED)):
        c.rect(3, y, 6, y + 1, GREY)
        c.rect(7, y, 12 if y < 9 else 8, y + 1, price)
    c.circle(11.5, 11.5, 4, NAVY)
    c.circle(11.5, 11.5, 3, WHITE)
    c.line([(11.5, 9.3), (11.5, 11.5), (13.3, 11.5)], 1, NAVY)


def market_depth(c):
    # The depth ladder: bids to the left of the middle, offers to the right.
    c.boxed(0, 1, 16, 15, PAPER)
    c.rect(7, 2, 8, 14, LIGHT_GREY)
    for y, bid, ask in ((3, 3, 5), (6, 4, 3), (9, 6, 4), (12, 5, 7)):
        c.rect(7 - bid, y, 7, y + 2, BLUE)
        c.rect(8, y, 8 + ask, y + 2, RED)


def volume_distribution(c):
    # Volume at each price: bars out from the price axis, the busiest marked.
    c.rect(1, 0, 2, 16, NAVY)
    for y, length, colour in ((1, 5, BLUE), (4, 9, BLUE), (7, 13, ORANGE), (10, 8, BLUE),
                              (13, 4, BLUE)):
        c.rect(2, y, 2 + length, y + 2, colour)


def trade_summary_chart(c):
    # Bought and sold volume side by side over the base line.
    c.rect(0, 14, 16, 15, NAVY)
    for x, bought, sold in ((1, 7, 4), (6, 10, 6), (11, 12, 8)):
        c.rect(x, 14 - bought, x + 2, 14, GREEN)
        c.rect(x + 2, 14 - sold, x + 4, 14, RED)


def intraday_chart(c):
    # A day's prices as a line over its volume in a window.
    window(c)
    c.rect(2, 13, 14, 14, LIGHT_GREY)
    for x, h in ((3, 1), (5, 2), (7, 1), (9, 2), (11, 1), (13, 2)):
        c.rect(x, 14 - h, x + 1, 14, GREY)
    c.line([(2.5, 10.5), (5, 7), (7.5, 9), (10.5, 5.5), (13.5, 6.5)], 1.3, GREEN)


def dynamic_charts(c):
    # Candles: rising green, falling red.
    for x, wick, body, colour in ((1, (5, 15), (7, 12), GREEN), (6, (2, 12), (4, 9), RED),
                                  (11, (1, 10), (3, 7), GREEN)):
        c.rect(x + 1, wick[0], x + 3, wick[1], NAVY)
        c.boxed(x, body[0], x + 4, body[1], colour)


def quote_movement(c):
    # A price moving up and down.
    def up(x, y):
        return in_polygon([(0, 7), (4, 1), (8, 7)], x, y) or (2 <= x < 6 and 6.5 <= y < 14)

    def down(x, y):
        return in_polygon([(8, 9), (12, 15), (16, 9)], x, y) or (10 <= x < 14 and 2 <= y < 9.5)

    c.outlined(up, GREEN, (26, 100, 44))
    c.outlined(down, RED, (140, 30, 32))


def news(c):
    # A newspaper: the masthead, a picture and columns of text.
    c.boxed(0, 1, 16, 15, PAPER)
    c.rect(2, 3, 14, 5, DARK)
    for y in (7, 9, 11, 12.5):
        c.rect(2, y, 7, y + 1, GREY)
    c.boxed(8, 7, 14, 11, LIGHT_BLUE, MID_BLUE)
    c.rect(8, 12.5, 14, 13.5, GREY)


def quick_view(c):
    # An eye: a quick look at the instrument.
    r, k = 8.125, 4.125

    def lens(x, y):
        return (x - 8) ** 2 + (y - 8 - k) ** 2 <= r * r and (x - 8) ** 2 + (y - 8 + k) ** 2 <= r * r

    c.outlined(lens, WHITE)
    c.circle(8, 8, 3, BLUE)
    c.circle(8, 8, 1.3, DARK)
    c.rect(8.5, 6, 9.5, 7, WHITE)


def quick_info_line(c):
    # An information mark with a line of values beside it.
    c.circle(4, 8, 4, BLUE)
    c.rect(3, 7, 5, 11, WHITE)
    c.rect(3, 5, 5, 6, WHITE)
    c.boxed(8, 5, 16, 11, PAPER, MID_BLUE)
    c.rect(9, 7, 12, 8, DARK)
    c.rect(13, 7, 15, 8, GREEN)
    c.rect(9, 9, 11, 10, GREY)
    c.rect(12, 9, 15, 10, RED)


def caption(c):
    # The caption strip: the search field with its drop-down arrow.
    c.boxed(0, 4, 16, 12, BLUE)
    c.rect(2, 6, 11, 10, WHITE)
    c.rect(3, 7.5, 8, 8.5, DARK)
    c.polygon([(12, 7), (15, 7), (13.5, 9)], WHITE)


def stock_frame(c):
    # One instrument in linked panels: its chart beside its trades.
    window(c)
    c.boxed(2, 5, 9, 14, WHITE, MID_BLUE)
    c.line([(3.5, 11.5), (5, 9), (6, 10), (7.8, 7)], 1.2, GREEN)
    c.boxed(10, 5, 14, 14, WHITE, MID_BLUE)
    for y in (7, 9, 11):
        c.rect(11, y, 13, y + 1, GREY)


def general_frame(c):
    # Free panels of the user's choosing.
    window(c, title=ORANGE)
    for x0, x1 in ((2, 8), (8, 14)):
        for y0, y1 in ((5, 9), (10, 14)):
            c.boxed(x0, y0, x1, y1, LIGHT_BLUE, MID_BLUE)


def fact_sheet(c):
    # A clipboard holding the instrument's facts.
    c.boxed(2, 2, 14, 16, (198, 142, 80), BROWN)
    c.rect(4, 4, 12, 15, WHITE)
    c.boxed(5.5, 1, 10.5, 4, LIGHT_GREY, GREY)
    c.rect(5, 6, 11, 7, BLUE)
    for y in (8.5, 10.5, 12.5):
        c.rect(5, y, 6, y + 1, NAVY)
        c.rect(7, y, 11, y + 1, GREY)


def intraday_ticker(c):
    # A running tape of trades, up in green and down in red.
    def strip(x, y):
        return 0 <= x < 16 and 4 <= y < 12

    c.draw(strip, DARK)
    pixel_rows(c, 1, 6, ("..#..", ".###.", "#####"), GREEN)
    c.rect(7, 7, 9, 9, GREEN)
    pixel_rows(c, 10, 6, ("#####", ".###.", "..#.."), RED)
    c.rect(15, 7, 16, 9, RED)
    c.rect(0, 10.5, 16, 11, (80, 92, 106))


def unknown_pane(c):
    # A panel of a type this program does not know.
    window(c, title=GREY)

    def mark(x, y):
        d = math.hypot(x - 8, y - 8)
        arc = 1.2 <= d <= 2.8 and not (x < 8 and y > 8)
        return arc or (7 <= x < 9 and 10 <= y < 11.5) or (7 <= x < 9 and 12 <= y < 13.5)

    c.draw(mark, GREY)


def trade_system(c):
    # Orders both ways: buying to the right, selling to the left.
    def buy(x, y):
        return in_polygon([(9, 0.5), (15, 4.5), (9, 8.5)], x, y) or (1 <= x < 9.5 and 2.5 <= y < 6.5)

    def sell(x, y):
        return in_polygon([(7, 7.5), (1, 11.5), (7, 15.5)], x, y) or (6.5 <= x < 15 and 9.5 <= y < 13.5)

    c.outlined(buy, GREEN, (26, 100, 44))
    c.outlined(sell, RED, (140, 30, 32))


def panelets_bar_toggle(c):
    # The frame's panelets bar, folded away or brought back.
    c.boxed(0, 1, 16, 8, PAPER, MID_BLUE)
    for x, colour in ((2, BLUE), (6, GREEN), (10, ORANGE)):
        c.rect(x, 3, x + 3, 6, colour)
    pixel_rows(c, 4, 10, ("...##...", "..####..", ".######.", "########"), NAVY)


def grid_lines_off(c):
    # The grid of the grid-line button's "on" picture, faded and struck through.
    for at in (3, 8, 13):
        c.rect(at, 1, at + 1, 15, LIGHT_GREY)
        c.rect(1, at, 15, at + 1, LIGHT_GREY)
    c.line([(2.5, 13.5), (13.5, 2.5)], 1.6, RED)


PICTURES = {
    1120: volume_distribution,
    1122: trade_summary_chart,
    1127: time_and_sales,
    1138: quote_movement,
    1146: news,
    1148: market_depth,
    1155: unknown_pane,
    1157: fact_sheet,
    1162: dynamic_charts,
    1165: intraday_chart,
    1222: panelets_bar_toggle,
    1235: quick_view,
    1236: stock_frame,
    1237: quick_info_line,
    1238: general_frame,
    1239: caption,
    1248: intraday_ticker,
    4023: trade_system,
    10137: grid_lines_off,
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "content", "pictures")
    for picture, draw in sorted(PICTURES.items()):
        canvas = Canvas()
        draw(canvas)
        canvas.save(os.path.join(folder, "%d.png" % picture))


if __name__ == "__main__":
    main()
