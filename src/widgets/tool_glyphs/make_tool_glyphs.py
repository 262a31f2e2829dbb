#!/usr/bin/env python3
"""Draws the glyphs of the tools bar as PNG files (white ink on transparent).

The window tints them with the palette's text colour. Each glyph is drawn
as NAME.png (20 x 20) and NAME@2x.png (40 x 40), the same shapes sampled at
the finer pixels. Run from this folder; the PNGs are committed.
"""
import math
import struct
import zlib

SIZE = 20
SUB = 4  # samples per pixel and axis


def seg_dist(x, y, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    n = dx * dx + dy * dy
    t = 0.0 if n == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / n))
    return math.hypot(x - x0 - t * dx, y - y0 - t * dy)


class Glyph:
    """Shapes in logical coordinates (0..20); a sample is inked when any
    shape covers it."""

    def __init__(self):
        self.shapes = []

    def line(self, x0, y0, x1, y1, w=1.5):
        self.shapes.append(lambda x, y: seg_dist(x, y, x0, y0, x1, y1) <= w / 2)

    def dashed(self, x0, y0, x1, y1, dash=2.5, w=1.4):
        length = math.hypot(x1 - x0, y1 - y0)
        n = max(1, int(length / dash))
        for i in range(0, n, 2):
            a, b = i / n, min(1.0, (i + 1) / n)
            self.line(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a, x0 + (x1 - x0) * b, y0 + (y1 - y0) * b, w)

    def dashed_rect(self, l, t, r, b):
        self.dashed(l, t, r, t)
        self.dashed(r, t, r, b)
        self.dashed(r, b, l, b)
        self.dashed(l, b, l, t)

    def ring(self, cx, cy, rad, w=1.5):
        self.shapes.append(lambda x, y: abs(math.hypot(x - cx, y - cy) - rad) <= w / 2)

    def disc(self, cx, cy, rad):
        self.shapes.append(lambda x, y: math.hypot(x - cx, y - cy) <= rad)

    def box(self, l, t, r, b):
        self.shapes.append(lambda x, y: l <= x <= r and t <= y <= b)

    def arrow(self, x0, y0, x1, y1, head=3.0, w=1.5):
        """A shaft from (x0, y0) with its head at (x1, y1)."""
        self.line(x0, y0, x1, y1, w)
        a = math.atan2(y1 - y0, x1 - x0)
        for s in (-1, 1):
            self.line(x1, y1, x1 - head * math.cos(a + s * 0.6), y1 - head * math.sin(a + s * 0.6), w)

    def render(self, scale):
        n = SIZE * scale
        rows = []
        for py in range(n):
            row = bytearray()
            for px in range(n):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        x = (px + (sx + 0.5) / SUB) / scale
                        y = (py + (sy + 0.5) / SUB) / scale
                        if any(f(x, y) for f in self.shapes):
                            hits += 1
                a = round(255 * hits / (SUB * SUB))
                row += bytes((255, 255, 255, a))
            rows.append(bytes(row))
        return n, rows


def write_png(name, n, rows):
    raw = b''.join(b'\x00' + r for r in rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(name, 'wb') as f:
        f.write(png)


def magnifier(g):
    g.ring(8, 8, 5.5)
    g.line(12, 12, 17.5, 17.5, 2.5)


def glyphs():
    out = {}
    g = Glyph()  # move single point: a dot with four arrows
    g.disc(10, 10, 2.2)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        g.arrow(10 + 4 * dx, 10 + 4 * dy, 10 + 8.5 * dx, 10 + 8.5 * dy, 2.6)
    out['MovePoint'] = g
    g = Glyph()  # move four points: a cell's four dots and an arrow
    for x, y in ((4, 4), (12, 4), (4, 12), (12, 12)):
        g.disc(x, y, 2.0)
    g.arrow(8, 8, 17.5, 17.5, 3.2)
    out['MoveFour'] = g
    g = Glyph()  # pull in: arrows towards the centre
    g.disc(10, 10, 1.8)
    for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        g.arrow(10 + 8 * dx, 10 + 8 * dy, 10 + 3.6 * dx, 10 + 3.6 * dy, 2.8)
    out['PullIn'] = g
    g = Glyph()  # push out: arrows away from the centre
    g.disc(10, 10, 1.8)
    for dx, dy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        g.arrow(10 + 3.4 * dx, 10 + 3.4 * dy, 10 + 8.3 * dx, 10 + 8.3 * dy, 2.8)
    out['PushOut'] = g
    g = Glyph()  # marquee over grid points
    g.dashed_rect(2, 2, 18, 18)
    for x, y in ((7, 7), (13, 7), (7, 13), (13, 13)):
        g.disc(x, y, 1.6)
    out['Marquee'] = g
    g = Glyph()  # add a swatch: a plate and a plus
    g.box(2, 2, 12, 12)
    g.line(15, 10, 15, 19, 2)
    g.line(10.5, 14.5, 19.5, 14.5, 2)
    out['AddSwatch'] = g
    g = Glyph()  # zoom in
    magnifier(g)
    g.line(5.5, 8, 10.5, 8)
    g.line(8, 5.5, 8, 10.5)
    out['ZoomIn'] = g
    g = Glyph()  # zoom out
    magnifier(g)
    g.line(5.5, 8, 10.5, 8)
    out['ZoomOut'] = g
    g = Glyph()  # zoom window: a magnifier over a dashed frame
    g.dashed_rect(1.5, 1.5, 18.5, 14)
    g.ring(9, 8, 3.6, 1.4)
    g.line(11.6, 10.6, 15.5, 14.5, 2.2)
    out['ZoomWindow'] = g
    g = Glyph()  # alpha marquee: a dashed frame over a chequer
    g.dashed_rect(2, 2, 18, 18)
    for cy in range(2):
        for cx in range(2):
            l, t = 6 + 4 * cx + 0 * cy, 6 + 4 * cy
            if (cx + cy) % 2 == 0:
                g.box(l, t, l + 4, t + 4)
    out['AlphaMarquee'] = g
    g = Glyph()  # colour chart grid: 4 x 3 patches
    for r in range(3):
        for c in range(4):
            l, t = 1.5 + 4.5 * c, 4 + 4.5 * r
            g.box(l, t, l + 3.2, t + 3.2)
    out['ChartGrid'] = g
    return out


if __name__ == '__main__':
    for name, g in glyphs().items():
        for scale, suffix in ((1, ''), (2, '@2x')):
            n, rows = g.render(scale)
            write_png(name + suffix + '.png', n, rows)
