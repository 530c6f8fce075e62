#!/usr/bin/env python3
"""Writes the sports bundle: for each of the eleven sports a folder with its
field picture, its ball picture and "config.txt" (picture names and the start
positions of the guest and the home team), plus the player disc and the small
shirt, and the sports.qrc listing them.

Needs rsvg-convert (librsvg2-bin) at authoring time only; the outputs are
committed.

Usage: make_sport_fields.py RESOURCES_DIR
"""
import os
import subprocess
import sys
import tempfile

LINE = 'fill="none" stroke="#FFFFFF" stroke-width="6"'


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'{body}</svg>')


def render(text, out, w, h):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as fh:
        fh.write(text)
        src = fh.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), src, "-o", out], check=True)
    finally:
        os.unlink(src)


def court(w, h, ground, inner=""):
    """An upright pitch: ground colour, outer line, half-way line, centre circle."""
    m = w * 0.06
    r = w * 0.12
    return svg(w, h, f'<rect width="{w}" height="{h}" fill="{ground}"/>'
                     f'<rect x="{m}" y="{m}" width="{w - 2 * m}" height="{h - 2 * m}" {LINE}/>'
                     f'<line x1="{m}" y1="{h / 2}" x2="{w - m}" y2="{h / 2}" {LINE}/>'
                     f'<circle cx="{w / 2}" cy="{h / 2}" r="{r}" {LINE}/>{inner}')


def goal_boxes(w, h, bw, bh):
    m = w * 0.06
    x = (w - bw) / 2
    return (f'<rect x="{x}" y="{m}" width="{bw}" height="{bh}" {LINE}/>'
            f'<rect x="{x}" y="{h - m - bh}" width="{bw}" height="{bh}" {LINE}/>')


def ball(w, h, fill, mark=""):
    return svg(w, h, f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 2 - 2}" ry="{h / 2 - 2}" fill="{fill}" '
                     f'stroke="#202020" stroke-width="2"/>{mark}')


def mirror(block):
    return [(x, -y) for x, y in block]


SOCCER = [(0, -0.87), (-0.6, -0.6), (-0.2, -0.65), (0.2, -0.65), (0.6, -0.6),
          (-0.6, -0.35), (-0.2, -0.4), (0.2, -0.4), (0.6, -0.35), (-0.2, -0.15), (0.2, -0.15)]
AMERICAN = [(0, -0.45)] + [(-0.6 + 0.2 * i, -0.08) for i in range(7)] + [(-0.3, -0.25), (0.3, -0.25), (0, -0.3)]
BASEBALL_GUEST = [(-0.937, round(0.591 - 0.09 * i, 3)) for i in range(8)]
BASEBALL_HOME = [(0, 0.25), (0, 0.62), (0.35, 0.2), (0.18, -0.02), (-0.18, -0.02), (-0.35, 0.2),
                 (-0.55, -0.4), (0, -0.6), (0.55, -0.4)]
BASKETBALL = [(0, -0.75), (-0.5, -0.55), (0.5, -0.55), (-0.25, -0.3), (0.25, -0.3)]
HANDBALL = [(0, -0.85), (-0.7, -0.6), (-0.35, -0.5), (0, -0.45), (0.35, -0.5), (0.7, -0.6), (0, -0.2)]
ICEHOCKEY = [(0, -0.82), (-0.35, -0.55), (0.35, -0.55), (-0.45, -0.2), (0, -0.15), (0.45, -0.2)]
RUGBY = [(-0.3, -0.08), (0, -0.08), (0.3, -0.08), (-0.2, -0.16), (0.2, -0.16), (-0.4, -0.2), (0.4, -0.2),
         (0, -0.24), (-0.15, -0.32), (0.15, -0.4), (-0.7, -0.45), (-0.35, -0.5), (0.35, -0.5), (0.7, -0.45),
         (0, -0.75)]
TENNIS = [(-0.25, -0.6), (0.25, -0.6)]
VOLLEYBALL = [(0.5, -0.7), (0, -0.7), (-0.5, -0.7), (-0.5, -0.3), (0, -0.3), (0.5, -0.3)]


def sports():
    """Folder, field picture (name, width, height, svg), ball picture, guest block, home block."""
    s = []
    w, h = 1068, 1625
    yard = "".join(f'<line x1="{w * 0.06}" y1="{h * (0.1 + 0.08 * i)}" x2="{w * 0.94}" y2="{h * (0.1 + 0.08 * i)}" '
                   f'fill="none" stroke="#FFFFFF" stroke-width="3"/>' for i in range(11))
    s.append(("americanfootball", ("americanfootball_field.png", w, h, court(w, h, "#3C8D2F", yard)),
              ("americanFootballBall.png", 60, 36, ball(60, 36, "#8B4513",
                                                       '<line x1="18" y1="18" x2="42" y2="18" stroke="#FFFFFF" '
                                                       'stroke-width="3"/>')),
              AMERICAN, mirror(AMERICAN)))
    w, h = 1269, 1628
    diamond = (f'<path d="M{w / 2} {h * 0.8} L{w * 0.8} {h * 0.55} L{w / 2} {h * 0.3} L{w * 0.2} {h * 0.55} Z" '
               f'fill="#C68B59" stroke="#FFFFFF" stroke-width="6"/>')
    s.append(("baseball", ("baseball_field.png", w, h, svg(w, h, f'<rect width="{w}" height="{h}" fill="#3C8D2F"/>'
                                                                 + diamond)),
              ("baseballBall.png", 50, 50, ball(50, 50, "#FFFFFF", '<path d="M12 8 Q20 25 12 42 M38 8 Q30 25 38 42" '
                                                                   'fill="none" stroke="#D02020" stroke-width="2"/>')),
              BASEBALL_GUEST, BASEBALL_HOME))
    w, h = 1070, 1628
    s.append(("basketball", ("basketball_field.png", w, h, court(w, h, "#D9A066", goal_boxes(w, h, w * 0.3, h * 0.2))),
              ("basketball.png", 50, 50, ball(50, 50, "#E07020", '<line x1="2" y1="25" x2="48" y2="25" '
                                                                 'stroke="#202020" stroke-width="2"/>')),
              BASKETBALL, mirror(BASKETBALL)))
    s.append(("fieldhockey", ("fieldhockey_field.png", w, h, court(w, h, "#2F7FBF", goal_boxes(w, h, w * 0.5, h * 0.15))),
              ("fieldHockeyBall.png", 50, 50, ball(50, 50, "#F5F5F5")), SOCCER, mirror(SOCCER)))
    w, h = 1069, 1628
    s.append(("futsal", ("futsal_field.png", w, h, court(w, h, "#2F6FAF", goal_boxes(w, h, w * 0.4, h * 0.12))),
              ("ball.png", 50, 50, ball(50, 50, "#FFFFFF", '<circle cx="25" cy="25" r="8" fill="#202020"/>')),
              BASKETBALL, mirror(BASKETBALL)))
    w, h = 1070, 1628
    s.append(("handball", ("handball_field.png", w, h, court(w, h, "#3A7BD5", goal_boxes(w, h, w * 0.5, h * 0.12))),
              ("handballBall.png", 50, 49, ball(50, 49, "#F0C020")), HANDBALL, mirror(HANDBALL)))
    w, h = 1062, 1628
    s.append(("icehockey", ("icehockey_field.png", w, h, court(w, h, "#E8F4FA", goal_boxes(w, h, w * 0.2, h * 0.05))
                            .replace('stroke="#FFFFFF"', 'stroke="#C02030"')),
              ("icehockeyPuck.png", 50, 50, ball(50, 50, "#101010")), ICEHOCKEY, mirror(ICEHOCKEY)))
    w, h = 1070, 1629
    s.append(("rugby", ("rugby_field.png", w, h, court(w, h, "#3C8D2F", goal_boxes(w, h, w * 0.88, h * 0.1))),
              ("rugbyBall.png", 60, 36, ball(60, 36, "#F5F0E0")), RUGBY, mirror(RUGBY)))
    w, h = 1265, 1628
    s.append(("soccer", ("soccer_field.png", w, h, court(w, h, "#3C8D2F", goal_boxes(w, h, w * 0.5, h * 0.14))),
              ("ball.png", 50, 50, ball(50, 50, "#FFFFFF", '<path d="M25 15 L34 22 L30 33 L20 33 L16 22 Z" '
                                                           'fill="#202020"/>')),
              SOCCER, mirror(SOCCER)))
    w, h = 1070, 1628
    s.append(("tennis", ("tennis_field.png", w, h, court(w, h, "#3F7F4F", goal_boxes(w, h, w * 0.88, h * 0.25))
                         .replace(f'<circle cx="{w / 2}" cy="{h / 2}" r="{w * 0.12}" {LINE}/>', "")),
              ("tennisBall.png", 50, 50, ball(50, 50, "#D4E82A")), TENNIS, mirror(TENNIS)))
    w, h = 300, 440
    s.append(("volleyball", ("volleyball_court.png", w, h, court(w, h, "#E08A3C", "")
                             .replace('stroke-width="6"', 'stroke-width="3"')),
              ("volleyball.png", 800, 800, ball(800, 800, "#FFFFFF", '<path d="M400 0 Q250 400 400 800 M0 400 '
                                                                     'Q400 250 800 400" fill="none" '
                                                                     'stroke="#2050C0" stroke-width="40"/>')),
              VOLLEYBALL, mirror(VOLLEYBALL)))
    return s


def number(v):
    return f"{v:.3f}".rstrip("0").rstrip(".") if v else "0"


def main(root):
    base = os.path.join(root, "sports")
    os.makedirs(base, exist_ok=True)
    files = []
    for folder, field, ballpic, guest, home in sports():
        path = os.path.join(base, folder)
        os.makedirs(path, exist_ok=True)
        for name, w, h, text in (field, ballpic):
            render(text, os.path.join(path, name), w, h)
            files.append(f"sports/{folder}/{name}")
        lines = [field[0], ballpic[0], ""]
        lines += [f"{number(x)}, {number(y)}" for x, y in guest]
        lines.append("")
        lines += [f"{number(x)}, {number(y)}" for x, y in home]
        with open(os.path.join(path, "config.txt"), "w", newline="") as fh:
            fh.write("\r\n".join(lines) + "\r\n")
        files.append(f"sports/{folder}/config.txt")
    render(svg(100, 100, '<circle cx="50" cy="50" r="47" fill="#FFFFFF" stroke="#C0C0C0" stroke-width="3"/>'),
           os.path.join(base, "circle.png"), 100, 100)
    render(svg(100, 82, '<path d="M30 4 L70 4 L98 24 L84 40 L74 32 L74 80 L26 80 L26 32 L16 40 L2 24 Z" '
                        'fill="#FFFFFF" stroke="#808080" stroke-width="3"/>'),
           os.path.join(base, "shirt-small.png"), 100, 82)
    files += ["sports/circle.png", "sports/shirt-small.png"]
    with open(os.path.join(root, "sports.qrc"), "w") as fh:
        fh.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/">\n')
        for f in sorted(files):
            fh.write(f"    <file>{f}</file>\n")
        fh.write("  </qresource>\n</RCC>\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
