#!/usr/bin/env python3
"""Draws the program's SVG icon set.

Every icon is a monochrome glyph on a 24-unit grid.  Shapes are only path,
rect, polygon and circle elements and each carries its own fill attribute, so
the run-time recolourer can tint the whole glyph by rewriting those fills.
Holes are cut with fill-rule="evenodd" instead of a second colour.  A few
icons keep colours of their own (status buttons, traffic lights, the medical
record badges); they are marked in OWN_COLOURS.

Usage: make_icons.py OUTPUT_DIR     (writes OUTPUT_DIR/<name>.svg)
"""
import math
import os
import sys

INK = "#FFFFFF"


def f(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Glyph:
    """Collects the elements of one icon."""

    def __init__(self):
        self.items = []

    def rect(self, x, y, w, h, r=0, c=INK):
        rr = f' rx="{f(r)}"' if r else ""
        self.items.append(f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}"{rr} fill="{c}"/>')
        return self

    def circle(self, cx, cy, r, c=INK):
        self.items.append(f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{c}"/>')
        return self

    def poly(self, pts, c=INK):
        p = " ".join(f"{f(x)},{f(y)}" for x, y in pts)
        self.items.append(f'<polygon points="{p}" fill="{c}"/>')
        return self

    def path(self, d, c=INK, evenodd=False):
        rule = ' fill-rule="evenodd"' if evenodd else ""
        self.items.append(f'<path d="{d}"{rule} fill="{c}"/>')
        return self

    def holes(self, *parts, c=INK):
        """One evenodd path of several closed sub-paths: nested ones are holes."""
        return self.path(" ".join(parts), c, True)

    # compound strokes -----------------------------------------------------
    def line(self, x1, y1, x2, y2, w=2, c=INK, round_ends=False):
        self.poly(seg(x1, y1, x2, y2, w), c)
        if round_ends:
            self.circle(x1, y1, w / 2, c).circle(x2, y2, w / 2, c)
        return self

    def polyline(self, pts, w=2, c=INK, round_ends=True):
        for (a, b) in zip(pts, pts[1:]):
            self.poly(seg(a[0], a[1], b[0], b[1], w), c)
        inner = pts if round_ends else pts[1:-1]
        for (x, y) in inner:
            self.circle(x, y, w / 2, c)
        return self

    def arc(self, cx, cy, r, a0, a1, w=2, c=INK):
        self.path(arc_band(cx, cy, r, a0, a1, w), c)
        return self

    def ring(self, cx, cy, r, w=2, c=INK):
        return self.holes(circ(cx, cy, r + w / 2), circ(cx, cy, r - w / 2), c=c)

    def frame(self, x, y, w, h, t=2, r=0, c=INK):
        return self.holes(rrect(x, y, w, h, r), rrect(x + t, y + t, w - 2 * t, h - 2 * t, max(0, r - t)), c=c)

    def outline(self, pts, t=2, c=INK):
        return self.holes(closed(pts), closed(inset(pts, t)), c=c)

    def arrowhead(self, x, y, ang, size=6, c=INK):
        """Solid triangle with its tip at (x, y) pointing at angle ang (degrees)."""
        a = math.radians(ang)
        dx, dy = math.cos(a), math.sin(a)
        bx, by = x - dx * size, y - dy * size
        px, py = -dy * size * 0.62, dx * size * 0.62
        return self.poly([(x, y), (bx + px, by + py), (bx - px, by - py)], c)

    def svg(self):
        body = "\n  ".join(self.items)
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n  '
                + body + "\n</svg>\n")


# geometry helpers -----------------------------------------------------------

def seg(x1, y1, x2, y2, w):
    dx, dy = x2 - x1, y2 - y1
    L = math.hypot(dx, dy) or 1
    nx, ny = -dy / L * w / 2, dx / L * w / 2
    return [(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)]


def closed(pts):
    return "M" + " L".join(f"{f(x)} {f(y)}" for x, y in pts) + " Z"


def circ(cx, cy, r):
    return (f"M{f(cx - r)} {f(cy)} A{f(r)} {f(r)} 0 1 0 {f(cx + r)} {f(cy)} "
            f"A{f(r)} {f(r)} 0 1 0 {f(cx - r)} {f(cy)} Z")


def ellipse(cx, cy, rx, ry):
    return (f"M{f(cx - rx)} {f(cy)} A{f(rx)} {f(ry)} 0 1 0 {f(cx + rx)} {f(cy)} "
            f"A{f(rx)} {f(ry)} 0 1 0 {f(cx - rx)} {f(cy)} Z")


def rrect(x, y, w, h, r=0):
    if r <= 0:
        return closed([(x, y), (x + w, y), (x + w, y + h), (x, y + h)])
    r = min(r, w / 2, h / 2)
    return (f"M{f(x + r)} {f(y)} H{f(x + w - r)} A{f(r)} {f(r)} 0 0 1 {f(x + w)} {f(y + r)} "
            f"V{f(y + h - r)} A{f(r)} {f(r)} 0 0 1 {f(x + w - r)} {f(y + h)} H{f(x + r)} "
            f"A{f(r)} {f(r)} 0 0 1 {f(x)} {f(y + h - r)} V{f(y + r)} A{f(r)} {f(r)} 0 0 1 {f(x + r)} {f(y)} Z")


def pol(cx, cy, r, ang):
    a = math.radians(ang)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def arc_band(cx, cy, r, a0, a1, w):
    """Thick arc from angle a0 to a1 (degrees, clockwise on screen)."""
    ro, ri = r + w / 2, r - w / 2
    large = 1 if abs(a1 - a0) > 180 else 0
    p0, p1 = pol(cx, cy, ro, a0), pol(cx, cy, ro, a1)
    q1, q0 = pol(cx, cy, ri, a1), pol(cx, cy, ri, a0)
    return (f"M{f(p0[0])} {f(p0[1])} A{f(ro)} {f(ro)} 0 {large} 1 {f(p1[0])} {f(p1[1])} "
            f"L{f(q1[0])} {f(q1[1])} A{f(ri)} {f(ri)} 0 {large} 0 {f(q0[0])} {f(q0[1])} Z")


def inset(pts, d):
    """Offsets a simple polygon inwards by d (edge offset with mitred corners)."""
    n = len(pts)
    area = sum(pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1] for i in range(n))
    s = 1 if area > 0 else -1
    lines = []
    for i in range(n):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        L = math.hypot(dx, dy)
        nx, ny = -dy / L * d * s, dx / L * d * s
        lines.append(((x1 + nx, y1 + ny), (dx, dy)))
    out = []
    for i in range(n):
        (p, r), (q, t) = lines[i - 1], lines[i]
        den = r[0] * t[1] - r[1] * t[0]
        if abs(den) < 1e-9:
            out.append(q)
            continue
        u = ((q[0] - p[0]) * t[1] - (q[1] - p[1]) * t[0]) / den
        out.append((p[0] + u * r[0], p[1] + u * r[1]))
    return out


def rot(pts, ang, cx=12, cy=12):
    a = math.radians(ang)
    c, s = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in pts]


def mirror(pts):
    return [(24 - x, y) for x, y in pts]


def star_pts(cx, cy, ro, ri, n=5, start=-90):
    out = []
    for i in range(2 * n):
        out.append(pol(cx, cy, ro if i % 2 == 0 else ri, start + i * 180 / n))
    return out


def reg_pts(cx, cy, r, n, start=-90):
    return [pol(cx, cy, r, start + i * 360 / n) for i in range(n)]


def gear_path(cx, cy, ro, ri, teeth, hole):
    pts = []
    step = 360 / teeth
    for i in range(teeth):
        a = i * step
        pts += [pol(cx, cy, ri, a - step * 0.5), pol(cx, cy, ri, a - step * 0.28),
                pol(cx, cy, ro, a - step * 0.17), pol(cx, cy, ro, a + step * 0.17),
                pol(cx, cy, ri, a + step * 0.28)]
    return closed(pts) + " " + circ(cx, cy, hole)


# letter shapes (bold, on their own box) ------------------------------------

PIXELS = {
    "P": ["111", "101", "111", "100", "100"],
    "D": ["110", "101", "101", "101", "110"],
    "F": ["111", "100", "110", "100", "100"],
    "G": ["111", "100", "101", "101", "111"],
    "I": ["111", "010", "010", "010", "111"],
    "A": ["010", "101", "111", "101", "101"],
    "L": ["100", "100", "100", "100", "111"],
    "W": ["10001", "10001", "10101", "10101", "01010"],
    "H": ["101", "101", "111", "101", "101"],
    "1": ["01", "11", "01", "01", "01"],
}


def pixel_text(text, x, y, px, gap=1):
    """Sub-paths of block letters; used inside evenodd paths to knock out text."""
    parts = []
    cx = x
    for ch in text:
        rows = PIXELS[ch]
        for j, row in enumerate(rows):
            i = 0
            while i < len(row):
                if row[i] == "1":
                    k = i
                    while k < len(row) and row[k] == "1":
                        k += 1
                    parts.append(rrect(cx + i * px, y + j * px, (k - i) * px, px))
                    i = k
                else:
                    i += 1
        cx += (len(rows[0]) + gap) * px
    return parts


def pixel_width(text, px, gap=1):
    return sum((len(PIXELS[c][0]) + gap) * px for c in text) - gap * px


# reusable pictures ---------------------------------------------------------

def page_outline(g, x=5, y=2, w=14, h=20, t=2, fold=5, c=INK):
    outer = [(x, y), (x + w - fold, y), (x + w, y + fold), (x + w, y + h), (x, y + h)]
    inner = [(x + t, y + t), (x + w - fold - 0.8, y + t), (x + w - fold - 0.8, y + fold + 0.8),
             (x + w - t, y + fold + 0.8), (x + w - t, y + h - t), (x + t, y + h - t)]
    g.holes(closed(outer), closed(inner), c=c)
    return g


def pencil(g, tipx=3, tipy=21, length=19, w=5, c=INK):
    """Pencil at 45 degrees, writing tip bottom-left."""
    # local coordinates along the x axis, then rotated by -45 degrees
    L, hw = length, w / 2
    body = [(3.2, -hw), (L - 3.5, -hw), (L - 3.5, hw), (3.2, hw)]
    tip = [(0, 0), (2.6, -hw), (2.6, hw)]
    cap = [(L - 2.8, -hw), (L, -hw), (L, hw), (L - 2.8, hw)]

    def place(pts):
        return [(tipx + x * math.cos(-math.pi / 4) - y * math.sin(-math.pi / 4),
                 tipy + x * math.sin(-math.pi / 4) + y * math.cos(-math.pi / 4)) for x, y in pts]
    g.poly(place(body), c).poly(place(tip), c).poly(place(cap), c)
    return g


def eraser(g, cx=12, cy=11, c=INK):
    outer = rot([(cx - 9, cy - 4.5), (cx + 9, cy - 4.5), (cx + 9, cy + 4.5), (cx - 9, cy + 4.5)], -45, cx, cy)
    inner = rot([(cx - 1, cy - 2.7), (cx + 7.2, cy - 2.7), (cx + 7.2, cy + 2.7), (cx - 1, cy + 2.7)], -45, cx, cy)
    g.holes(closed(outer), closed(inner), c=c)
    return g


def monitor(g, c=INK):
    g.frame(2, 3, 20, 14, 2, 1.5, c)
    g.rect(10.5, 17, 3, 2.5, 0, c).rect(7, 19.5, 10, 2, 1, c)
    return g


def camera_body(g, c=INK):
    outer = (f"M2 8 A2 2 0 0 1 4 6 H7.5 L9 3.5 H15 L16.5 6 H20 A2 2 0 0 1 22 8 V18 A2 2 0 0 1 20 20 H4 "
             f"A2 2 0 0 1 2 18 Z")
    g.holes(outer, circ(12, 13, 5))
    g.circle(12, 13, 3, c)
    return g


def video_camera(g, c=INK):
    g.rect(2, 6, 14, 12, 2, c)
    g.poly([(17, 10.5), (22, 7), (22, 17), (17, 13.5)], c)
    return g


def clock_face(g, cx=12, cy=12, r=9, c=INK):
    g.ring(cx, cy, r, 2, c)
    g.rect(cx - 1, cy - r + 3, 2, r - 3, 1, c)
    g.poly(seg(cx, cy, cx + r * 0.45, cy + r * 0.3, 2), c)
    g.circle(cx, cy, 1.6, c)
    return g


def stopwatch(g, cx=12, cy=13.5, r=7.8, hand=True, c=INK):
    g.ring(cx, cy, r, 2, c)
    g.rect(cx - 2.5, 1.5, 5, 2, 0.8, c).rect(cx - 1, 3, 2, 2.5, 0, c)
    g.poly(seg(*pol(cx, cy, r + 0.5, -45), *pol(cx, cy, r + 2.2, -45), 2), c)
    if hand:
        g.poly(seg(cx, cy, cx, cy - r + 2.5, 2), c).circle(cx, cy, 1.6, c)
    return g


def padlock(g, x, y, s=1.0, open_=False, c=INK):
    """Padlock of width 10*s with its top-left corner at (x, y)."""
    bw, bh = 10 * s, 7.5 * s
    by = y + 6 * s
    g.holes(rrect(x, by, bw, bh, 1.2 * s), circ(x + bw / 2, by + bh / 2 - 0.3 * s, 1.2 * s), c=c)
    cx = x + bw / 2 + (3.4 * s if open_ else 0)
    r = 3.1 * s
    t = 1.8 * s
    top = by - (1.5 * s if open_ else 0)
    g.path(arc_band(cx, y + r + t / 2, r, 180, 360, t), c)
    g.rect(cx - r - t / 2, y + r + t / 2, t, top - (y + r + t / 2) + 0.4 * s, 0, c)
    g.rect(cx + r - t / 2, y + r + t / 2, t, (by - (y + r + t / 2)) + 0.4 * s if not open_ else 1.2 * s, 0, c)
    return g


def circular_arrow(g, cx=12, cy=12, r=7.5, gap_at=-45, gap=70, w=2.4, ccw=False, c=INK):
    """Arc of a full turn with a gap, and an arrow head at one end of the gap.

    Clockwise (a "redo" turn) unless ccw is set."""
    a0, a1 = gap_at + gap / 2, gap_at + 360 - gap / 2
    g.arc(cx, cy, r, a0, a1, w, c)
    if ccw:
        base, direction = pol(cx, cy, r, a0), a0 - 90
    else:
        base, direction = pol(cx, cy, r, a1), a1 + 90
    size = 3.1 * w
    a = math.radians(direction)
    g.arrowhead(base[0] + math.cos(a) * size * 0.75, base[1] + math.sin(a) * size * 0.75, direction, size, c)
    return g


def person(g, cx, cy, s=1.0, c=INK):
    g.circle(cx, cy - 4.5 * s, 3.2 * s, c)
    g.path(f"M{f(cx - 6 * s)} {f(cy + 6.5 * s)} V{f(cy + 3.5 * s)} A{f(4 * s)} {f(4 * s)} 0 0 1 "
           f"{f(cx - 2 * s)} {f(cy - 0.5 * s)} H{f(cx + 2 * s)} A{f(4 * s)} {f(4 * s)} 0 0 1 "
           f"{f(cx + 6 * s)} {f(cy + 3.5 * s)} V{f(cy + 6.5 * s)} Z", c)
    return g


def plus(g, cx, cy, size=8, t=2.4, c=INK):
    g.rect(cx - size / 2, cy - t / 2, size, t, 0.4, c).rect(cx - t / 2, cy - size / 2, t, size, 0.4, c)
    return g


def cross(g, cx, cy, size=14, t=2.6, c=INK):
    h = size / 2
    g.poly(seg(cx - h, cy - h, cx + h, cy + h, t), c).poly(seg(cx - h, cy + h, cx + h, cy - h, t), c)
    return g


def check(g, pts=((4, 12.5), (9.5, 18), (20, 6.5)), t=3, c=INK):
    g.polyline(list(pts), t, c)
    return g


def speaker(g, c=INK):
    g.poly([(3, 9), (7, 9), (12, 4.5), (12, 19.5), (7, 15), (3, 15)], c)
    return g


def waves(g, c=INK, n=2):
    g.arc(12, 12, 4.2, -45, 45, 2, c)
    if n > 1:
        g.arc(12, 12, 8, -50, 50, 2, c)
    return g


def magnifier(g, cx=10, cy=10, r=6, c=INK):
    g.ring(cx, cy, r, 2.4, c)
    g.poly(seg(cx + r * 0.72 + 0.8, cy + r * 0.72 + 0.8, 21, 21, 3.2), c)
    return g


def cloud(g, c=INK, dy=0):
    g.path(f"M6.5 {f(19 + dy)} A4.5 4.5 0 0 1 5.8 {f(10.1 + dy)} A6 6 0 0 1 17.2 {f(8.6 + dy)} "
           f"A5.2 5.2 0 0 1 17.5 {f(19 + dy)} Z", c)
    return g


def picture(g, x=2, y=4, w=20, h=16, c=INK):
    g.frame(x, y, w, h, 2, 1.5, c)
    g.poly([(x + 3, y + h - 3), (x + 7.5, y + 7), (x + 11, y + 11.5), (x + 13.5, y + 9), (x + w - 3, y + h - 3)], c)
    g.circle(x + w - 5.5, y + 5.5, 1.8, c)
    return g


def lines(g, x, y, widths, gap=4, t=2, c=INK):
    for i, w in enumerate(widths):
        g.rect(x, y + i * gap, w, t, t / 2, c)
    return g


def clipboard(g, c=INK):
    g.holes(rrect(4, 4, 16, 18, 2), rrect(6, 6.5, 12, 13.5, 0.5), c=c)
    g.rect(8, 2, 8, 4.5, 1.2, c)
    return g


def chain_link(g, c=INK):
    def stadium(cx, cy, L, r, t, ang):
        a, b = rot([(cx - L / 2, cy)], ang, cx, cy)[0], rot([(cx + L / 2, cy)], ang, cx, cy)[0]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy)
        nx, ny = -dy / n, dx / n

        def st(rr):
            p1 = (a[0] + nx * rr, a[1] + ny * rr)
            p2 = (b[0] + nx * rr, b[1] + ny * rr)
            p3 = (b[0] - nx * rr, b[1] - ny * rr)
            p4 = (a[0] - nx * rr, a[1] - ny * rr)
            return (f"M{f(p1[0])} {f(p1[1])} L{f(p2[0])} {f(p2[1])} A{f(rr)} {f(rr)} 0 0 0 {f(p3[0])} {f(p3[1])} "
                    f"L{f(p4[0])} {f(p4[1])} A{f(rr)} {f(rr)} 0 0 0 {f(p1[0])} {f(p1[1])} Z")
        g.holes(st(r), st(r - t), c=c)
    stadium(8.3, 15.7, 6.5, 4, 2, -45)
    stadium(15.7, 8.3, 6.5, 4, 2, -45)
    g.poly(seg(9.2, 14.8, 14.8, 9.2, 2.2), c)
    return g


def gear(g, cx=12, cy=12, s=1.0, c=INK):
    g.path(gear_path(cx, cy, 10 * s, 7.6 * s, 8, 3 * s), c, True)
    return g


def trash(g, c=INK):
    g.rect(3.5, 4.5, 17, 2.2, 1, c).rect(9, 2.2, 6, 2.6, 1, c)
    g.holes(closed([(5.3, 7.8), (18.7, 7.8), (17.5, 21.5), (6.5, 21.5)]),
            rrect(8.3, 10, 2, 9.5, 0.6), rrect(13.7, 10, 2, 9.5, 0.6), c=c)
    return g


def floppy(g, c=INK):
    g.holes(closed([(3, 3), (17.5, 3), (21, 6.5), (21, 21), (3, 21)]),
            rrect(7, 3, 9, 5.5), rrect(6, 12.5, 12, 6.5, 1), c=c)
    g.rect(13, 4, 2, 3.5, 0, c)
    return g


def house(g, c=INK):
    g.poly([(12, 2.5), (23, 12), (20, 12), (12, 5.5), (4, 12), (1, 12)], c)
    g.holes(closed([(5, 11.5), (12, 5.5), (19, 11.5), (19, 21), (5, 21)]), rrect(10, 14, 4, 7), c=c)
    return g


def film(g, c=INK):
    parts = [rrect(2, 4, 20, 16, 1.5), rrect(6.5, 6.5, 11, 11)]
    for i in range(4):
        parts.append(rrect(3.2, 5.4 + i * 3.6, 2, 2))
        parts.append(rrect(18.8, 5.4 + i * 3.6, 2, 2))
    g.holes(*parts, c=c)
    return g


def globe(g, c=INK):
    g.ring(12, 12, 9, 2, c)
    g.holes(ellipse(12, 12, 4.8, 9.5), ellipse(12, 12, 2.8, 8.5), c=c)
    g.rect(3, 11, 18, 2, 0, c).rect(4.5, 6.5, 15, 1.6, 0, c).rect(4.5, 15.9, 15, 1.6, 0, c)
    return g


def play_tri(g, x=7, y=4, h=16, c=INK):
    g.poly([(x, y), (x + h * 0.85, y + h / 2), (x, y + h)], c)
    return g


def grid_table(g, x, y, w, h, cols, rows, t=1.8, c=INK):
    parts = [rrect(x, y, w, h, 1)]
    cw = (w - t * (cols + 1)) / cols
    rh = (h - t * (rows + 1)) / rows
    for i in range(cols):
        for j in range(rows):
            parts.append(rrect(x + t + i * (cw + t), y + t + j * (rh + t), cw, rh))
    g.holes(*parts, c=c)
    return g


def priority_chevrons(g, n, up=True, c=INK):
    base = 8 if n == 2 else 12
    for i in range(n):
        y = base + i * 6 if up else 8 + i * 6
        if up:
            g.polyline([(5, y + 4), (12, y - 3), (19, y + 4)], 3, c)
        else:
            g.polyline([(5, y - 3), (12, y + 4), (19, y - 3)], 3, c)
    return g


def undo_arrow(g, flip=False, c=INK):
    # horizontal bar into a half circle that returns underneath
    pts_bar = [(8.5, 6.8), (14, 6.8), (14, 9.2), (8.5, 9.2)]
    if flip:
        pts_bar = mirror(pts_bar)
        d = ("M10 6.8 A6.7 6.7 0 0 0 10 20.2 H16 V17.8 H10 A4.3 4.3 0 0 1 10 9.2 Z")
    else:
        d = ("M14 6.8 A6.7 6.7 0 0 1 14 20.2 H8 V17.8 H14 A4.3 4.3 0 0 0 14 9.2 Z")
    g.path(d, c)
    g.poly(pts_bar, c)
    head = [(2.5, 8), (9.5, 2.5), (9.5, 13.5)]
    g.poly(mirror(head) if flip else head, c)
    return g


def arrow(g, direction, c=INK):
    """Bold arrow: 0 right, 90 down, 180 left, 270 up."""
    pts = [(3, 10.3), (13, 10.3), (13, 5), (21.5, 12), (13, 19), (13, 13.7), (3, 13.7)]
    g.poly(rot(pts, direction), c)
    return g


def chevron(g, direction, x=12, y=12, s=1.0, t=3, c=INK):
    pts = [(x - 6 * s, y - 3 * s), (x, y + 3 * s), (x + 6 * s, y - 3 * s)]
    g.polyline(rot(pts, direction, x, y), t, c)
    return g


def microphone(g, c=INK):
    g.rect(9, 2, 6, 12, 3, c)
    g.arc(12, 10.5, 6, 0, 180, 2, c)
    g.rect(11, 16.5, 2, 3.5, 0, c).rect(7.5, 20, 9, 2, 1, c)
    return g


def tag(g, c=INK):
    outer = [(3, 3), (12, 3), (21.5, 12.5), (12.5, 21.5), (3, 12)]
    g.holes(closed(outer), circ(7.5, 7.5, 1.8), c=c)
    return g


# the icon table ------------------------------------------------------------

ICONS = {}
OWN_COLOURS = set()


def icon(name, own=False):
    def deco(fn):
        g = Glyph()
        fn(g)
        ICONS[name] = g
        if own:
            OWN_COLOURS.add(name)
        return fn
    return deco


def same(name, other_fn):
    g = Glyph()
    other_fn(g)
    ICONS[name] = g


# --- annotation, playback and shape controls
@icon("ctSolidLine")
def _(g):
    pencil(g, 5, 16.5, 17, 4.6)
    g.rect(2, 19.5, 20, 2.5, 1.2)


@icon("ctPlay")
def _(g):
    play_tri(g, 6, 3, 18)


@icon("ctPause")
def _(g):
    g.rect(5, 3.5, 5, 17, 1).rect(14, 3.5, 5, 17, 1)


@icon("ctCaptureImage")
def _(g):
    for (x, y, sx, sy) in ((2, 2, 1, 1), (22, 2, -1, 1), (2, 22, 1, -1), (22, 22, -1, -1)):
        g.poly([(x, y), (x + 7 * sx, y), (x + 7 * sx, y + 2.2 * sy), (x + 2.2 * sx, y + 2.2 * sy),
                (x + 2.2 * sx, y + 7 * sy), (x, y + 7 * sy)])
    g.circle(12, 12, 4.5)


@icon("arrow_shape")
def _(g):
    arrow(g, 180)


@icon("arrow-right")
def _(g):
    arrow(g, 0)


@icon("up-arrow")
def _(g):
    g.poly([(12, 5), (21, 18), (3, 18)])


@icon("textshape")
def _(g):
    g.rect(4, 3, 16, 3.5, 0.6).rect(10.2, 3, 3.6, 18, 0.6).rect(7.5, 18.5, 9, 2.5, 0.6)


@icon("btnLink")
def _(g):
    chain_link(g)


@icon("ctMapProvider")
def _(g):
    g.poly([(12, 3), (22, 8.5), (12, 14), (2, 8.5)])
    g.poly([(4.3, 11.7), (12, 16), (19.7, 11.7), (22, 13), (12, 18.5), (2, 13)])
    g.poly([(4.3, 16.2), (12, 20.5), (19.7, 16.2), (22, 17.5), (12, 23), (2, 17.5)])


def _rot_lock(g, unlocked):
    circular_arrow(g, 9.5, 10.5, 7, -60, 80, 2.4)
    padlock(g, 13.5, 10.5, 0.95, unlocked)


@icon("btnLockRotation")
def _(g):
    _rot_lock(g, False)


@icon("btnUnlockRotation")
def _(g):
    _rot_lock(g, True)


def _fullscreen(g):
    for ang in (0, 90, 180, 270):
        pts = [(14, 2), (22, 2), (22, 10), (19.6, 7.6), (15.4, 11.8), (12.2, 8.6), (16.4, 4.4)]
        g.poly(rot(pts, ang))


@icon("ctFullscreen")
def _(g):
    _fullscreen(g)


@icon("ui_fullscreen")
def _(g):
    _fullscreen(g)


@icon("btnLocked")
def _(g):
    padlock(g, 5, 2, 1.4)


@icon("btnUnlocked")
def _(g):
    padlock(g, 3, 2, 1.4, True)


@icon("ctMagnifyingGlass")
def _(g):
    magnifier(g, 10, 10, 6.5)
    plus(g, 10, 10, 6.5, 2)


@icon("windows-close")
def _(g):
    cross(g, 12, 12, 15, 2.8)


@icon("crop_cancel")
def _(g):
    cross(g, 12, 12, 15, 3.2)


@icon("voiceRecording")
def _(g):
    microphone(g)


@icon("layout_scale_lock")
def _(g):
    # diagonal resize arrow with a padlock
    g.poly(seg(4, 20, 13, 11, 2.4))
    g.arrowhead(3, 21, 135, 6.5)
    g.arrowhead(15, 9, -45, 6.5)
    padlock(g, 13.5, 1, 0.95)


@icon("layout_rotation_lock")
def _(g):
    _rot_lock(g, False)


@icon("activity_correct")
def _(g):
    check(g, t=3.4)


@icon("activity_incorrect")
def _(g):
    cross(g, 12, 12, 15, 3.4)


@icon("activity_tag_marker")
def _(g):
    tag(g)


@icon("chevron-down")
def _(g):
    chevron(g, 0, 12, 12, 1.2)


@icon("chevron-up")
def _(g):
    chevron(g, 180, 12, 12, 1.2)


@icon("volume")
def _(g):
    speaker(g)
    g.arc(12, 12, 4.5, -45, 45, 2).arc(12, 12, 8.5, -50, 50, 2)


@icon("video_mute")
def _(g):
    speaker(g)
    cross(g, 18, 12, 7, 2.2)


@icon("video_repeat")
def _(g):
    g.arc(12, 12, 7.5, 200, 330, 2.4).arc(12, 12, 7.5, 20, 150, 2.4)
    g.arrowhead(*pol(12, 12, 7.5, 342), 90 + 342, 6.5)
    g.arrowhead(*pol(12, 12, 7.5, 162), 90 + 162, 6.5)


@icon("video_step_back")
def _(g):
    g.rect(4, 5, 3, 14, 0.6)
    g.poly([(20, 5), (8, 12), (20, 19)])


@icon("video_step_fore")
def _(g):
    g.rect(17, 5, 3, 14, 0.6)
    g.poly([(4, 5), (16, 12), (4, 19)])


@icon("camera")
def _(g):
    camera_body(g)


@icon("camera_still")
def _(g):
    camera_body(g)


@icon("camera_select")
def _(g):
    g.holes(rrect(2, 6, 14, 12, 2), circ(9, 12, 3.5))
    g.poly([(17, 10.5), (22, 7), (22, 17), (17, 13.5)])


@icon("camera_record")
def _(g):
    video_camera(g)


@icon("screen_still")
def _(g):
    monitor(g)
    g.circle(12, 10, 3.2)


@icon("screen_video")
def _(g):
    monitor(g)
    g.poly([(9.5, 6.5), (15.5, 10), (9.5, 13.5)])


@icon("screen")
def _(g):
    monitor(g)


@icon("screen_draw")
def _(g):
    monitor(g)
    pencil(g, 7, 14, 11, 3.2)


# --- sport
@icon("sport")
def _(g):
    g.ring(12, 12, 9.2, 1.8)
    g.poly(reg_pts(12, 12, 3.6, 5))
    for a in range(5):
        ang = -90 + a * 72
        g.poly(seg(*pol(12, 12, 3.3, ang), *pol(12, 12, 8.4, ang), 1.6))
        g.poly([pol(12, 12, 9.3, ang - 18), pol(12, 12, 7.6, ang), pol(12, 12, 9.3, ang + 18)])


@icon("sport_settings")
def _(g):
    gear(g)


@icon("browser_settings")
def _(g):
    gear(g)


@icon("sport_reset")
def _(g):
    circular_arrow(g, 12, 12.5, 7.5, -90, 70, 2.6, ccw=True)


@icon("clock_reset")
def _(g):
    circular_arrow(g, 12, 12.5, 7.5, -90, 70, 2.6, ccw=True)


@icon("sport_annotate_solid")
def _(g):
    pencil(g, 8, 15, 14, 4)
    g.rect(2, 19.5, 20, 2.5, 1.2)


@icon("sport_annotate_dashed")
def _(g):
    pencil(g, 8, 15, 14, 4)
    for i in range(4):
        g.rect(2 + i * 5.5, 19.5, 3.5, 2.5, 1)


@icon("sport_annotate_erase")
def _(g):
    eraser(g, 12.5, 10.5)
    g.rect(2, 20, 20, 2, 1)


@icon("format_color")
def _(g):
    g.holes(closed([(10, 2), (14, 2), (20, 16), (16.6, 16), (15.3, 12.8), (8.7, 12.8), (7.4, 16), (4, 16)]),
            closed([(10, 10.2), (14, 10.2), (12, 5.3)]))
    g.rect(3, 18.5, 18, 3.5, 0.8)


@icon("sport_animation")
def _(g):
    play_tri(g, 10, 5, 14)
    g.rect(2, 7, 6, 2, 1).rect(3.5, 11, 4.5, 2, 1).rect(2, 15, 6, 2, 1)


@icon("sport_substitute")
def _(g):
    g.rect(4, 7, 12, 2.4, 0).arrowhead(21.5, 8.2, 0, 6.5)
    g.rect(8, 14.6, 12, 2.4, 0).arrowhead(2.5, 15.8, 180, 6.5)


@icon("sport_team_roster")
def _(g):
    clipboard(g)
    for i in range(3):
        g.circle(9, 10 + i * 3.6, 1.2).rect(11.3, 9.1 + i * 3.6, 5, 1.8, 0.9)


# --- file browser and drives
@icon("filebrowser_drive")
def _(g):
    g.holes(rrect(2, 6, 20, 12, 2), rrect(5, 13, 8, 2, 1), circ(17.5, 14, 1.4))


@icon("filebrowser_folder")
def _(g):
    g.path("M2 5.5 A1.5 1.5 0 0 1 3.5 4 H9 L11 6.5 H20.5 A1.5 1.5 0 0 1 22 8 V18.5 A1.5 1.5 0 0 1 20.5 20 H3.5 "
           "A1.5 1.5 0 0 1 2 18.5 Z")


@icon("weblinks_folder")
def _(g):
    g.path("M2 5.5 A1.5 1.5 0 0 1 3.5 4 H9 L11 6.5 H20.5 A1.5 1.5 0 0 1 22 8 V18.5 A1.5 1.5 0 0 1 20.5 20 H3.5 "
           "A1.5 1.5 0 0 1 2 18.5 Z " + closed(star_pts(12, 13.5, 4.6, 2)), evenodd=True)


@icon("folderBlue", own=True)
def _(g):
    g.path("M2 5.5 A1.5 1.5 0 0 1 3.5 4 H9 L11 6.5 H20.5 A1.5 1.5 0 0 1 22 8 V18.5 A1.5 1.5 0 0 1 20.5 20 H3.5 "
           "A1.5 1.5 0 0 1 2 18.5 Z", "#2F8FD8")
    g.rect(2, 9, 20, 11, 1.5, "#4AA8F0")


@icon("filebrowser_desktop")
def _(g):
    monitor(g)


@icon("filebrowser_documents")
def _(g):
    page_outline(g)
    lines(g, 8, 11, [8, 8, 5], 3.2, 1.8)


@icon("default_document")
def _(g):
    page_outline(g)
    lines(g, 8, 11, [8, 8, 5], 3.2, 1.8)


@icon("filebrowser_downloads")
def _(g):
    g.rect(10.6, 2, 2.8, 9, 0).poly([(5.5, 10), (18.5, 10), (12, 17)])
    g.poly([(2, 15), (4.5, 15), (4.5, 19.5), (19.5, 19.5), (19.5, 15), (22, 15), (22, 22), (2, 22)])


@icon("collaborate_accept_files")
def _(g):
    g.rect(10.6, 2, 2.8, 9, 0).poly([(5.5, 10), (18.5, 10), (12, 17)])
    g.poly([(2, 15), (4.5, 15), (4.5, 19.5), (19.5, 19.5), (19.5, 15), (22, 15), (22, 22), (2, 22)])


@icon("filebrowser_favorite")
def _(g):
    g.poly(star_pts(12, 12.6, 10.5, 4.4))


@icon("filebrowser_google_drive")
def _(g):
    # three bands of a triangular drive mark
    g.poly([(8.5, 3), (15.5, 3), (22.5, 15), (19, 21)])
    g.poly([(8.5, 3), (11.8, 8.7), (5.3, 20.4), (1.8, 14.6)])
    g.poly([(7.5, 21), (10.8, 15.5), (22.3, 15.5), (19, 21)])


@icon("filebrowser_one_drive")
def _(g):
    cloud(g)


@icon("defaultOnedriveThumbnail")
def _(g):
    cloud(g)


@icon("filebrowser_pictures")
def _(g):
    picture(g)


@icon("filter_photo")
def _(g):
    picture(g)


@icon("filebrowser_videos")
def _(g):
    film(g)


@icon("filebrowser_safety_drive")
def _(g):
    g.holes("M12 2 L20.5 5.5 V11 C20.5 16 17 20 12 22 C7 20 3.5 16 3.5 11 V5.5 Z",
            closed([(7.3, 12), (9, 10.3), (11, 12.3), (15, 8.3), (16.7, 10), (11, 15.7)]))


@icon("browser_grid_view")
def _(g):
    for x in (3, 13):
        for y in (3, 13):
            g.rect(x, y, 8, 8, 1.2)


@icon("browser_list_view")
def _(g):
    for i in range(3):
        g.rect(3, 4 + i * 6.5, 3.5, 3.5, 0.8).rect(8.5, 4.6 + i * 6.5, 12.5, 2.3, 1)


@icon("browser_search")
def _(g):
    magnifier(g, 10, 10, 6.5)


@icon("bookmark")
def _(g):
    g.poly([(5.5, 2), (18.5, 2), (18.5, 22), (12, 16.5), (5.5, 22)])


@icon("web_bookmark")
def _(g):
    g.poly([(5.5, 2), (18.5, 2), (18.5, 22), (12, 16.5), (5.5, 22)])


@icon("weblinks_bookmark")
def _(g):
    g.holes(closed([(5.5, 2), (18.5, 2), (18.5, 22), (12, 16.5), (5.5, 22)]),
            closed(star_pts(12, 9, 4.2, 1.8)))


@icon("web")
def _(g):
    globe(g)


@icon("map")
def _(g):
    g.poly([(2, 5), (8, 3), (8, 19), (2, 21)])
    g.poly([(9, 3), (15, 5), (15, 21), (9, 19)])
    g.poly([(16, 5), (22, 3), (22, 19), (16, 21)])


# --- command bar frame and categories
@icon("menu")
def _(g):
    for y in (5, 11, 17):
        g.rect(3, y, 18, 2.6, 1.3)


@icon("home")
def _(g):
    house(g)


@icon("home_close")
def _(g):
    g.holes(rrect(2, 2, 20, 20, 3), rrect(4.5, 4.5, 15, 15, 1))
    cross(g, 12, 12, 8.5, 2.6)


@icon("home_save_direct")
def _(g):
    floppy(g)


@icon("home_save")
def _(g):
    g.holes(closed([(3, 3), (15, 3), (18, 6), (18, 12), (11.5, 18.5), (11, 21), (3, 21)]),
            rrect(6.5, 3, 7, 4.5), rrect(5.5, 11, 8.5, 5, 1))
    pencil(g, 12.5, 22, 13, 3.6)


@icon("home_minimize")
def _(g):
    chevron(g, 0, 12, 9, 1.2, 3)
    g.rect(3, 18, 18, 3, 1.5)


@icon("edit_undo")
def _(g):
    undo_arrow(g)


@icon("edit_redo")
def _(g):
    undo_arrow(g, True)


@icon("draw_pencil")
def _(g):
    pencil(g, 3, 21, 21, 5.2)


@icon("draw_pen")
def _(g):
    # fountain-pen nib
    g.holes("M12 2 L18.5 10.5 L15.5 18 H8.5 L5.5 10.5 Z", circ(12, 11, 1.7),
            rrect(11.25, 4, 1.5, 5.3))
    g.rect(8, 19.2, 8, 3, 1)


@icon("draw_marker")
def _(g):
    body = rot([(6, 8.8), (19, 8.8), (19, 15.2), (6, 15.2)], -45, 12, 12)
    tip = rot([(2.2, 10), (6, 9.2), (6, 14.8), (2.2, 14)], -45, 12, 12)
    g.poly(body).poly(tip)
    g.rect(2, 20.5, 11, 2, 1)


@icon("draw_eraser")
def _(g):
    eraser(g, 12.5, 10.5)
    g.rect(2, 20, 20, 2, 1)


@icon("shapes")
def _(g):
    g.poly([(7, 2), (13, 12), (1, 12)])
    g.circle(17, 7.5, 5.3)
    g.rect(7, 14, 9, 9, 1)


@icon("shapes_rect")
def _(g):
    g.frame(3, 5, 18, 14, 2.2)


@icon("shapes_triangle")
def _(g):
    g.outline([(12, 3), (22, 20.5), (2, 20.5)], 2.2)


@icon("shapes_circle")
def _(g):
    g.ring(12, 12, 8.8, 2.2)


@icon("shapes_hex")
def _(g):
    g.outline(reg_pts(12, 12, 10, 6, 0), 2.2)


@icon("shapes_right_tri")
def _(g):
    g.outline([(21, 3), (21, 21), (3, 21)], 2.2)


@icon("shapes_left_tri")
def _(g):
    g.outline([(3, 3), (21, 21), (3, 21)], 2.2)


@icon("shapes_line")
def _(g):
    g.line(4, 20, 20, 4, 2.6, round_ends=True)


@icon("shapes_arrow")
def _(g):
    g.line(3.5, 20.5, 16, 8, 2.6)
    g.arrowhead(21, 3, -45, 8.5)


def _callout(g, left):
    pts = [(2, 3), (22, 3), (22, 16), (12, 16), (6.5, 21.5), (7.5, 16), (2, 16)]
    g.outline(mirror(pts) if not left else pts, 2.2)


@icon("shapes_left_callout")
def _(g):
    _callout(g, True)


@icon("shapes_right_callout")
def _(g):
    _callout(g, False)


@icon("shapes_star")
def _(g):
    g.outline(star_pts(12, 12.8, 10.5, 4.4), 1.9)


@icon("style")
def _(g):
    g.holes("M12 2 A10 10 0 1 0 12 22 C14 22 14.5 20.5 13.5 19 C12.5 17.5 13.5 16 15.5 16 H18 "
            "A4 4 0 0 0 22 12 A10 10 0 0 0 12 2 Z",
            circ(7, 11, 1.8), circ(10.5, 6.5, 1.8), circ(16, 7.5, 1.8), circ(7.5, 16, 1.8))


@icon("text_box")
def _(g):
    g.frame(2, 2, 20, 20, 2, 2)
    g.rect(6.5, 6, 11, 2.6, 0.4).rect(10.7, 6, 2.6, 12, 0.4)


@icon("text_title")
def _(g):
    g.rect(2, 3, 13, 3.4, 0.5).rect(6.8, 3, 3.4, 17, 0.5)
    g.rect(15, 10, 7, 2.2, 0.4).rect(17.4, 10, 2.2, 10, 0.4)


@icon("content")
def _(g):
    picture(g, 2, 2, 15, 12)
    g.holes(rrect(9, 10, 13, 12, 2), closed([(13.5, 12.8), (18.5, 16), (13.5, 19.2)]))


@icon("page")
def _(g):
    page_outline(g)


@icon("page_add")
def _(g):
    page_outline(g, 3, 1, 13, 18, 2, 4.5)
    g.holes(circ(17.5, 17.5, 6.2), rrect(14, 16.5, 7, 2), rrect(16.5, 14, 2, 2.5), rrect(16.5, 18.5, 2, 2.5))


@icon("page_remove")
def _(g):
    trash(g)


@icon("page_sidebar_remove")
def _(g):
    g.holes(circ(12, 12, 10), *[closed(rot(p, 45)) for p in
                                ([(6, 10.7), (18, 10.7), (18, 13.3), (6, 13.3)],
                                 [(10.7, 6), (13.3, 6), (13.3, 10.7), (10.7, 10.7)],
                                 [(10.7, 13.3), (13.3, 13.3), (13.3, 18), (10.7, 18)])])


@icon("randomize_remove")
def _(g):
    g.holes(circ(12, 12, 10), rrect(6, 10.6, 12, 2.8, 0.5))


@icon("randomize_clear")
def _(g):
    trash(g)


@icon("page_prev")
def _(g):
    page_outline(g)
    g.poly([(14.5, 9), (14.5, 18), (8.5, 13.5)])


@icon("page_next")
def _(g):
    page_outline(g)
    g.poly([(9.5, 9), (9.5, 18), (15.5, 13.5)])


@icon("page_copy")
def _(g):
    g.holes(rrect(2, 2, 13, 16, 1.5), rrect(4, 4, 9, 12))
    g.holes(rrect(8, 6, 14, 17, 1.5), rrect(10, 8, 10, 13))
    g.rect(8, 6, 7, 2, 0)


@icon("page_pdf")
def _(g):
    page_outline(g, 5, 2, 14, 20)
    g.holes(rrect(1, 10, 22, 9, 1.2), *pixel_text("PDF", 3, 11.5, 1.2))


@icon("file_pdf", own=True)
def _(g):
    page_outline(g, 5, 2, 14, 20, c="#E8E8E8")
    g.holes(rrect(1, 10, 22, 9, 1.2), *pixel_text("PDF", 3, 11.5, 1.2), c="#D93025")


@icon("page_print")
def _(g):
    g.holes(rrect(6, 2, 12, 6), rrect(8, 4, 8, 4))
    g.holes(rrect(2, 8, 20, 10, 2), rrect(6, 14, 12, 1))
    g.rect(17.5, 10, 2, 2, 1)
    g.holes(rrect(6, 13, 12, 9), rrect(8, 15, 8, 5))


@icon("selectPage")
def _(g):
    page_outline(g)
    check(g, ((8, 14), (10.8, 16.8), (16, 10.5)), 2.4)


@icon("plusGreen", own=True)
def _(g):
    g.holes(circ(12, 12, 10), rrect(6, 10.6, 12, 2.8, 0.5), rrect(10.6, 6, 2.8, 4.6), rrect(10.6, 13.4, 2.8, 4.6),
            c="#3CB371")


@icon("layout")
def _(g):
    g.rect(2, 2, 9, 11, 1).rect(13, 2, 9, 6, 1).rect(13, 10, 9, 12, 1).rect(2, 15, 9, 7, 1)


@icon("layout_grid")
def _(g):
    for i in range(3):
        for j in range(3):
            g.rect(2 + i * 7.2, 2 + j * 7.2, 5.6, 5.6, 1)


@icon("layout_line")
def _(g):
    for i in range(3):
        g.rect(1.5 + i * 7.3, 8.5, 6.2, 7, 1)


@icon("layout_scatter")
def _(g):
    g.poly(rot([(3, 3), (10, 3), (10, 10), (3, 10)], 15, 6.5, 6.5))
    g.poly(rot([(14, 5), (21, 5), (21, 12), (14, 12)], -20, 17.5, 8.5))
    g.poly(rot([(7, 14), (14, 14), (14, 21), (7, 21)], 30, 10.5, 17.5))


# --- instruments and tools
@icon("tool_calc")
def _(g):
    parts = [rrect(4, 2, 16, 20, 2), rrect(6.5, 4.5, 11, 4.5, 0.5)]
    for i in range(3):
        for j in range(3):
            parts.append(rrect(6.5 + i * 4, 11 + j * 3.6, 3, 2.6, 0.4))
    g.holes(*parts)


@icon("calc_mode")
def _(g):
    plus(g, 7, 7, 7, 2.2)
    g.rect(13.5, 5.9, 7, 2.2, 0.4)
    cross(g, 7, 17, 6, 2.2)
    g.rect(13.5, 15.9, 7, 2.2, 0.4).circle(17, 13.2, 1.3).circle(17, 20.8, 1.3)


@icon("calc_text")
def _(g):
    lines(g, 3, 4, [18, 13, 18], 4.5, 2.2)
    g.rect(11, 17, 10, 2, 0.4).rect(11, 20.5, 10, 2, 0.4)


@icon("tool_clock")
def _(g):
    clock_face(g)


@icon("clock_analog")
def _(g):
    clock_face(g)


def _seven_seg_pair(g, x, y, s=1.0):
    # two stylised "8"-shaped digits on a display
    for k in range(2):
        ox = x + k * 6 * s
        g.holes(rrect(ox, y, 4.6 * s, 8 * s, 0.6 * s), rrect(ox + 1.5 * s, y + 1.4 * s, 1.6 * s, 1.9 * s),
                rrect(ox + 1.5 * s, y + 4.7 * s, 1.6 * s, 1.9 * s))


@icon("clock_digital")
def _(g):
    g.frame(1.5, 5, 21, 14, 2, 2)
    _seven_seg_pair(g, 4, 8, 0.78)
    g.circle(12, 10.3, 0.9).circle(12, 13.7, 0.9)
    _seven_seg_pair(g, 13.4, 8, 0.78)


@icon("clock_custom")
def _(g):
    clock_face(g, 10.5, 12.5, 8)
    gear(g, 18.5, 5.5, 0.45)


@icon("clock_slowdown")
def _(g):
    g.poly([(12, 5), (12, 19), (2, 12)]).poly([(22, 5), (22, 19), (12, 12)])


@icon("clock_speedup")
def _(g):
    g.poly([(2, 5), (12, 12), (2, 19)]).poly([(12, 5), (22, 12), (12, 19)])


@icon("stopwatch_analog")
def _(g):
    stopwatch(g)


@icon("stopwatch_digital")
def _(g):
    stopwatch(g, hand=False)
    g.rect(7.5, 11.5, 9, 4.5, 1)


@icon("stopwatch_countdown")
def _(g):
    stopwatch(g, hand=False)
    g.rect(10.9, 9.5, 2.2, 5, 0).poly([(8, 14), (16, 14), (12, 18.5)])


@icon("stopwatch_countup")
def _(g):
    stopwatch(g, hand=False)
    g.rect(10.9, 13, 2.2, 5, 0).poly([(8, 13), (16, 13), (12, 8.5)])


@icon("stopwatch_sound")
def _(g):
    speaker(g)
    g.arc(12, 12, 4.5, -45, 45, 2).arc(12, 12, 8.5, -50, 50, 2)


@icon("stopwatch_sound_highlight")
def _(g):
    speaker(g)
    g.arc(12, 12, 4.5, -45, 45, 2.6).arc(12, 12, 8.5, -50, 50, 2.6)


@icon("tool_traffic_light")
def _(g):
    g.holes(rrect(6, 1.5, 12, 21, 3), circ(12, 6, 2.4), circ(12, 12, 2.4), circ(12, 18, 2.4))


@icon("traffic_bg", own=True)
def _(g):
    g.rect(2, 0.5, 20, 23, 4, "#2B2B2B")
    g.rect(3, 1.5, 18, 21, 3.2, "#3C3C3C")


def _lamp(g, on, colour_on, colour_off, glint):
    g.circle(12, 12, 11, "#1E1E1E")
    g.circle(12, 12, 9.5, colour_on if on else colour_off)
    if on:
        g.circle(9, 8.5, 2.6, glint)


for _n, _on, _off, _glint in (("red", "#FF3B30", "#5A1E1C", "#FF9A94"),
                              ("orange", "#FFA500", "#5A4315", "#FFD27F"),
                              ("green", "#2EDB4B", "#1C4A24", "#9BF2A8")):
    for _state in ("on", "off"):
        _g = Glyph()
        _lamp(_g, _state == "on", _on, _off, _glint)
        ICONS[f"traffic_{_n}_{_state}"] = _g
        OWN_COLOURS.add(f"traffic_{_n}_{_state}")


@icon("tool_curtain")
def _(g):
    g.rect(1.5, 2, 21, 2.4, 1)
    g.path("M3 4.4 H11 C10.5 10 9 15 11 21.5 H3 Z")
    g.path("M21 4.4 H13 C13.5 10 15 15 13 21.5 H21 Z")


@icon("tool_spotlight")
def _(g):
    g.circle(12, 12, 5.2)
    for a in range(0, 360, 45):
        g.poly(seg(*pol(12, 12, 7.3, a), *pol(12, 12, 10.6, a), 2.2))


@icon("tool_randomizer")
def _(g):
    g.holes(rrect(3, 3, 18, 18, 3.5), circ(8, 8, 1.8), circ(16, 8, 1.8), circ(12, 12, 1.8),
            circ(8, 16, 1.8), circ(16, 16, 1.8))


def _rss(g, c=INK):
    g.circle(5.5, 18.5, 2.5, c)
    g.arc(4, 20, 8.5, -90, 0, 2.6, c)
    g.arc(4, 20, 14.5, -90, 0, 2.6, c)


@icon("tool_rss")
def _(g):
    _rss(g)


@icon("default_rss", own=True)
def _(g):
    g.rect(1, 1, 22, 22, 4, "#F08A24")
    _rss(g, "#FFFFFF")


@icon("tool_podcasts")
def _(g):
    microphone(g)


@icon("audio_player")
def _(g):
    g.circle(7, 18, 3.5).circle(18, 16, 3.5)
    g.rect(8.5, 4, 2, 14, 0).rect(19.5, 2, 2, 14, 0)
    g.poly([(8.5, 4), (21.5, 2), (21.5, 5.5), (8.5, 7.5)])


@icon("tool_groups")
def _(g):
    person(g, 7.5, 12, 0.75)
    person(g, 16.5, 12, 0.75)
    person(g, 12, 13.5, 0.9)


@icon("tool_equipment")
def _(g):
    g.holes(rrect(2, 7, 20, 14, 2), rrect(10.8, 10, 2.4, 8), rrect(8, 12.8, 3, 2.4), rrect(13, 12.8, 3, 2.4))
    g.holes(rrect(8, 3, 8, 5, 1.5), rrect(10, 5, 4, 2))


@icon("medical_equipment", own=True)
def _(g):
    g.rect(2, 7, 20, 14, 2, "#2D7FBF")
    g.holes(rrect(8, 3, 8, 5, 1.5), rrect(10, 5, 4, 2), c="#1F5A88")
    g.rect(10.5, 9.5, 3, 9, 0.5, "#FFFFFF").rect(7.5, 12.5, 9, 3, 0.5, "#FFFFFF")


@icon("tool_task")
def _(g):
    g.frame(3, 3, 18, 18, 2, 2)
    check(g, ((7, 12), (10.5, 15.5), (17, 8.5)), 2.6)


@icon("tool_taskboard")
def _(g):
    g.frame(2, 3, 20, 18, 2, 1.5)
    g.rect(8.7, 3, 1.8, 18, 0).rect(13.5, 3, 1.8, 18, 0)
    g.rect(4.5, 6.5, 3, 3, 0.5).rect(4.5, 11, 3, 3, 0.5).rect(11, 6.5, 1.8, 3, 0.4).rect(16.8, 6.5, 3, 3, 0.5)


@icon("tool_medicalboard")
def _(g):
    clipboard(g)
    plus(g, 12, 13.5, 8, 2.6)


@icon("board_add_column")
def _(g):
    g.frame(2, 2, 9, 20, 2, 1.5)
    plus(g, 17, 12, 9, 2.6)


@icon("board_add_task")
def _(g):
    g.frame(2, 4, 13, 11, 2, 1.5)
    lines(g, 5, 8, [7], 3, 1.6)
    g.holes(circ(17.5, 17.5, 5.8), rrect(14.3, 16.6, 6.4, 1.8), rrect(16.6, 14.3, 1.8, 2.3), rrect(16.6, 18.4, 1.8, 2.3))


@icon("board_reorder")
def _(g):
    for x in (8.5, 15.5):
        for y in (5, 12, 19):
            g.circle(x, y, 2.1)


@icon("task_attachments")
def _(g):
    # paper clip: one band folded into nested loops
    g.path("M15.5 5 A3.5 3.5 0 0 1 19 8.5 V15.5 A7 7 0 0 1 5 15.5 V6.5 A4.5 4.5 0 0 1 14 6.5 V15 "
           "A2 2 0 0 1 10 15 V8 H12 V15 A0 0 0 0 0 12 15 V6.5 A2.5 2.5 0 0 0 7 6.5 V15.5 "
           "A5 5 0 0 0 17 15.5 V8.5 A1.5 1.5 0 0 0 15.5 7 Z")


@icon("task_blocker")
def _(g):
    g.holes(closed(reg_pts(12, 12, 10.5, 8, -90 + 22.5)), rrect(6, 10.5, 12, 3, 0.5))


@icon("task_major")
def _(g):
    chevron(g, 180, 12, 8, 1.15, 3)
    chevron(g, 180, 12, 15.5, 1.15, 3)


@icon("task_minor")
def _(g):
    chevron(g, 0, 12, 12, 1.15, 3)


@icon("task_trivial")
def _(g):
    g.rect(4, 10.5, 16, 3, 1.5)


@icon("grid_add_row")
def _(g):
    grid_table(g, 2, 2, 20, 12, 3, 2)
    plus(g, 12, 18.5, 7, 2.4)


@icon("grid_add_column")
def _(g):
    grid_table(g, 2, 2, 12, 20, 2, 3)
    plus(g, 18.5, 12, 7, 2.4)


@icon("infinity")
def _(g):
    g.ring(7.5, 12, 4.4, 2.4).ring(16.5, 12, 4.4, 2.4)


# --- medical records (own colours)
@icon("medical_doctors", own=True)
def _(g):
    person(g, 12, 12.5, 1.45, "#2D7FBF")
    g.rect(10.8, 15.5, 2.4, 6, 0.3, "#FFFFFF").rect(9, 17.3, 6, 2.4, 0.3, "#FFFFFF")


@icon("medical_notes", own=True)
def _(g):
    g.rect(4, 4, 16, 18, 2, "#F2F2F2")
    g.rect(8, 2, 8, 4.5, 1.2, "#8A8A8A")
    lines(g, 7, 9, [10, 10, 7], 3.5, 1.8, "#2D7FBF")


@icon("medical_custom_fields", own=True)
def _(g):
    g.rect(2, 3, 20, 18, 2, "#2D7FBF")
    for i in range(3):
        g.rect(5, 6.5 + i * 4.5, 3, 2.4, 0.4, "#FFFFFF").rect(9.5, 6.5 + i * 4.5, 9.5, 2.4, 0.4, "#BFE0F7")


@icon("medical_connect")
def _(g):
    # two plug halves meeting
    g.rect(2, 11, 5, 2.4, 0).holes(rrect(6.5, 7, 5, 10, 1.5))
    g.rect(11.5, 8.5, 3, 1.8, 0).rect(11.5, 13.7, 3, 1.8, 0)
    g.holes(rrect(15.5, 7, 4, 10, 1.5))
    g.rect(19.5, 11, 3, 2.4, 0)


@icon("medical_male", own=True)
def _(g):
    g.ring(10, 14, 5.5, 2.6, "#3A8EE6")
    g.poly(seg(13.8, 10.2, 19.5, 4.5, 2.6), "#3A8EE6")
    g.poly([(21.5, 2.5), (21.5, 10), (14, 2.5)], "#3A8EE6")


@icon("medical_female", own=True)
def _(g):
    g.ring(12, 8.5, 5.5, 2.6, "#E64A8E")
    g.rect(10.7, 14.5, 2.6, 8, 0, "#E64A8E").rect(7.5, 17.5, 9, 2.6, 0, "#E64A8E")


@icon("button_red", own=True)
def _(g):
    g.circle(12, 12, 11, "#7A1010")
    g.circle(12, 12, 9.5, "#E53935")
    g.path(ellipse(12, 8, 6, 3.2), "#FF8A80")


@icon("button_green", own=True)
def _(g):
    g.circle(12, 12, 11, "#0F5A1E")
    g.circle(12, 12, 9.5, "#34C759")
    g.path(ellipse(12, 8, 6, 3.2), "#9AF0A8")


# --- online source placeholders (own colours)
@icon("default_wiki", own=True)
def _(g):
    g.circle(12, 12, 11, "#F2F2F2")
    g.holes(*pixel_text("W", 5.75, 6, 2.5), c="#333333")


@icon("default_eol", own=True)
def _(g):
    g.path("M4 20 C4 9 10 3 21 3 C21 14 15 20 4 20 Z", "#4CAF50")
    g.poly(seg(4, 20, 15, 9, 1.6), "#1B5E20")


@icon("default_museum", own=True)
def _(g):
    c = "#C9A66B"
    g.poly([(12, 2), (22.5, 7.5), (1.5, 7.5)], c)
    g.rect(2.5, 8.5, 19, 1.8, 0, c)
    for x in (4, 8.5, 13, 17.5):
        g.rect(x, 11, 2.5, 7.5, 0, c)
    g.rect(2, 19.5, 20, 2.5, 0, c)


@icon("default_nasa", own=True)
def _(g):
    g.circle(12, 12, 8, "#1A3D8F")
    g.holes(ellipse(12, 12, 11.5, 4), ellipse(12, 12, 10, 2.7), c="#E53935")
    g.circle(17, 8, 1.3, "#FFFFFF").circle(8, 15, 1, "#FFFFFF").circle(10, 7, 0.8, "#FFFFFF")


# --- chat and collaboration
@icon("chat_accept_request")
def _(g):
    g.holes(circ(12, 12, 10), closed([(6.3, 12.2), (8.1, 10.4), (10.8, 13.1), (16, 7.9), (17.8, 9.7), (10.8, 16.7)]))


@icon("chat_reject_request")
def _(g):
    g.holes(circ(12, 12, 10), *[closed(rot(p, 45)) for p in
                                ([(6, 10.7), (18, 10.7), (18, 13.3), (6, 13.3)],
                                 [(10.7, 6), (13.3, 6), (13.3, 10.7), (10.7, 10.7)],
                                 [(10.7, 13.3), (13.3, 13.3), (13.3, 18), (10.7, 18)])])


@icon("chat_call")
def _(g):
    g.path("M6.6 2.5 L9.8 6.3 C10.4 7 10.3 8 9.6 8.6 L8.2 9.8 C9.3 12.2 11.8 14.7 14.2 15.8 L15.4 14.4 "
           "C16 13.7 17 13.6 17.7 14.2 L21.5 17.4 C22.2 18 22.2 19 21.6 19.7 L20 21.3 C18.8 22.5 16.5 22.3 "
           "13.5 20.6 C9 18 6 15 3.4 10.5 C1.7 7.5 1.5 5.2 2.7 4 L4.3 2.4 C5 1.8 6 1.8 6.6 2.5 Z")


@icon("chat_default_avatar")
def _(g):
    g.holes(circ(12, 12, 11), circ(12, 9, 4), "M5 18.6 C6.5 15.5 9 14.5 12 14.5 C15 14.5 17.5 15.5 19 18.6 "
            "A9.2 9.2 0 0 1 5 18.6 Z")


@icon("collaborate")
def _(g):
    g.holes(rrect(2, 3, 10, 18, 2), rrect(4, 5.5, 6, 11.5), circ(7, 18.8, 1))
    g.arc(12, 12, 5, -50, 50, 2).arc(12, 12, 9.5, -55, 55, 2)


@icon("collaborate_enable")
def _(g):
    g.circle(12, 18.5, 2.4)
    g.arc(12, 18.5, 7, 225, 315, 2.6).arc(12, 18.5, 12.5, 228, 312, 2.6)


@icon("collaborate_connect_screen")
def _(g):
    for (x, y) in ((2, 2), (14, 2), (2, 14)):
        g.holes(rrect(x, y, 8, 8, 0.5), rrect(x + 2, y + 2, 4, 4))
        g.rect(x + 3, y + 3, 2, 2)
    for (x, y) in ((14, 14), (18, 14), (16, 16), (14, 18), (18, 18), (20, 20), (12, 12), (12, 20)):
        g.rect(x, y, 2, 2)


@icon("collaborate_control_panel")
def _(g):
    for i, k in enumerate((8, 15, 6)):
        x = 5 + i * 7
        g.rect(x - 1, 2.5, 2, 19, 1)
        g.rect(x - 3, k - 1.6, 6, 3.2, 1.2)


# --- crop, text format and colour picking
@icon("crop_crop")
def _(g):
    g.poly([(5, 1.5), (7.5, 1.5), (7.5, 16.5), (22.5, 16.5), (22.5, 19), (5, 19)])
    g.poly([(1.5, 5), (19, 5), (19, 22.5), (16.5, 22.5), (16.5, 7.5), (1.5, 7.5)])


@icon("crop_copy")
def _(g):
    g.poly([(5, 1.5), (7.5, 1.5), (7.5, 12.5), (16, 12.5), (16, 15), (5, 15)])
    g.poly([(1.5, 5), (15, 5), (15, 13.5), (12.5, 13.5), (12.5, 7.5), (1.5, 7.5)])
    g.holes(rrect(10, 10, 12, 12, 1.5), rrect(12.2, 12.2, 7.6, 7.6))


@icon("bold-text-option")
def _(g):
    g.holes("M6 3 H13 A4.5 4.5 0 0 1 16.2 10.9 A4.9 4.9 0 0 1 13.5 21 H6 Z",
            "M9.6 6 V10.4 H12.8 A2.2 2.2 0 0 0 12.8 6 Z", "M9.6 13.3 V18 H13.2 A2.35 2.35 0 0 0 13.2 13.3 Z")


@icon("italicize-text")
def _(g):
    g.poly([(10, 3), (19, 3), (18.4, 5.6), (15.3, 5.6), (12.1, 18.4), (15.2, 18.4), (14.6, 21),
            (5.6, 21), (6.2, 18.4), (9.3, 18.4), (12.5, 5.6), (9.4, 5.6)])


@icon("underline-text-option")
def _(g):
    g.path("M6 2 H9.2 V11 A2.8 2.8 0 0 0 14.8 11 V2 H18 V11 A6 6 0 0 1 6 11 Z")
    g.rect(4.5, 19.5, 15, 2.4, 0.6)


@icon("strikethrough")
def _(g):
    g.arc(12, 7.6, 4.2, 120, 360 + 15, 2.6)
    g.arc(12, 16.4, 4.2, -60, 195, 2.6)
    g.rect(3, 10.8, 18, 2.4, 0.6)


def _align(g, mode):
    widths = [18, 12, 18, 10]
    for i, w in enumerate(widths):
        x = 3 if mode == "l" else (21 - w if mode == "r" else 12 - w / 2)
        g.rect(x, 4 + i * 4.8, w, 2.4, 1.2)


@icon("align-to-left")
def _(g):
    _align(g, "l")


@icon("center-text-alignment")
def _(g):
    _align(g, "c")


@icon("align-to-right")
def _(g):
    _align(g, "r")


def _pipette(g, thick=False):
    g.path("M16.5 2.5 A3 3 0 0 1 21.5 7.5 L18.5 10.5 L19.5 11.5 L17.8 13.2 L10.8 6.2 L12.5 4.5 L13.5 5.5 Z")
    g.poly([(10.6, 8.6), (15.4, 13.4), (7.5, 21.3), (4.3, 21.7), (2.3, 21.7) if thick else (3, 21), (2.7, 19.7),
            (2.7, 16.5)])


@icon("ui_color_picker")
def _(g):
    _pipette(g)


@icon("ui_color_picker_highlight")
def _(g):
    _pipette(g, True)
    g.circle(5, 5, 2.5)


@icon("ui_color_pin")
def _(g):
    g.holes("M12 2 A7 7 0 0 1 19 9 C19 14 12 22 12 22 C12 22 5 14 5 9 A7 7 0 0 1 12 2 Z", circ(12, 9, 2.8))


@icon("filter_animated_gif")
def _(g):
    g.holes(rrect(1, 5, 22, 14, 2), *pixel_text("GIF", 3.4, 8.5, 1.4))


@icon("filter_clipart")
def _(g):
    g.holes(circ(12, 12, 10), circ(8.5, 9.5, 1.5), circ(15.5, 9.5, 1.5),
            "M7 13.5 H17 A5 5 0 0 1 7 13.5 Z")


@icon("filter_line")
def _(g):
    g.polyline([(3, 17), (7.5, 7), (12, 16), (16.5, 6), (21, 15)], 2.4)


@icon("filter_transparent")
def _(g):
    g.frame(2, 2, 20, 20, 1.5)
    for i in range(4):
        for j in range(4):
            if (i + j) % 2 == 0:
                g.rect(3.5 + i * 4.25, 3.5 + j * 4.25, 4.25, 4.25)


@icon("filter_all")
def _(g):
    g.holes(rrect(1, 5, 22, 14, 2), *pixel_text("ALL", 3.4, 8.5, 1.4))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for name, g in sorted(ICONS.items()):
        with open(os.path.join(out, name + ".svg"), "w") as fh:
            fh.write(g.svg())
    print(f"{len(ICONS)} icons written to {out}")


if __name__ == "__main__":
    main()
