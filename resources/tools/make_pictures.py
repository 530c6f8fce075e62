#!/usr/bin/env python3
"""Renders the raster pictures of the icon bundle (style-sheet images, badges,
the splash screen, busy animations and the reflection texture).

Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert at authoring time
only; the rendered files are committed.

Usage: make_pictures.py RESOURCES_DIR
"""
import math
import os
import subprocess
import sys
import tempfile

ACCENT = "#22B3B0"
ACCENT2 = "#008BB9"


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs><linearGradient id="acc" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="{ACCENT}"/>'
            f'<stop offset="1" stop-color="{ACCENT2}"/></linearGradient></defs>{body}</svg>')


def render(text, out, w, h):
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as fh:
        fh.write(text)
        src = fh.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), src, "-o", out], check=True)
    finally:
        os.unlink(src)


TICK = "M6 13 L10.5 17.5 L19 8"


def pictures():
    p = {}
    p["checkbox_unchecked"] = (25, 25, svg(25, 25, '<rect x="2" y="2" width="21" height="21" rx="5" fill="#383838" '
                                                   'stroke="#BDBDBD" stroke-width="2"/>'))
    p["checkbox_checked"] = (25, 25, svg(25, 25, '<rect x="1" y="1" width="23" height="23" rx="5" fill="url(#acc)"/>'
                                                 f'<path d="{TICK}" transform="translate(0.5 0)" fill="none" '
                                                 'stroke="#FFFFFF" stroke-width="3" stroke-linecap="round" '
                                                 'stroke-linejoin="round"/>'))
    p["radio_unchecked"] = (25, 25, svg(25, 25, '<circle cx="12.5" cy="12.5" r="10.5" fill="#383838" stroke="#BDBDBD" '
                                                'stroke-width="2"/>'))
    p["radio_checked"] = (25, 25, svg(25, 25, '<circle cx="12.5" cy="12.5" r="11.5" fill="url(#acc)"/>'
                                              '<circle cx="12.5" cy="12.5" r="4.8" fill="#FFFFFF"/>'))
    p["drop-down"] = (14, 14, svg(14, 14, '<path d="M2 4.5 H12 L7 10.5 Z" fill="#FFFFFF"/>'))
    p["spin_up"] = (16, 16, svg(16, 16, '<path d="M3 11 H13 L8 5 Z" fill="#FFFFFF"/>'))
    p["spin_down"] = (16, 16, svg(16, 16, '<path d="M3 5 H13 L8 11 Z" fill="#FFFFFF"/>'))
    p["handle"] = (24, 24, svg(24, 24, '<circle cx="12" cy="12" r="10.5" fill="#FFFFFF" stroke="#008AB8" '
                                       'stroke-width="2.5"/>'))
    p["scroll_shaft"] = (32, 32, svg(32, 32, '<rect x="14" y="0" width="4" height="32" fill="#5A5A5A"/>'))
    p["scroll_handle"] = (32, 32, svg(32, 32, '<rect x="11" y="0" width="10" height="32" fill="#BDBDBD"/>'))
    p["tick"] = (32, 32, svg(32, 32, '<path d="M7 17 L13.5 23.5 L25.5 9.5" fill="none" stroke="#2EDB4B" '
                                     'stroke-width="4.5" stroke-linecap="round" stroke-linejoin="round"/>'))
    p["video_error"] = (64, 64, svg(64, 64, '<path d="M32 5 L61 57 H3 Z" fill="#F9A602" stroke="#F9A602" '
                                            'stroke-width="4" stroke-linejoin="round"/>'
                                            '<rect x="28.5" y="21" width="7" height="21" rx="3" fill="#1E1E1E"/>'
                                            '<circle cx="32" cy="49" r="4" fill="#1E1E1E"/>'))
    p["default_avatar"] = (128, 128, svg(128, 128, '<rect width="128" height="128" fill="#4A4A4A"/>'
                                                   '<circle cx="64" cy="48" r="24" fill="#9E9E9E"/>'
                                                   '<path d="M16 128 C16 96 38 80 64 80 C90 80 112 96 112 128 Z" '
                                                   'fill="#9E9E9E"/>'))
    roads = ''.join(f'<path d="{d}" fill="none" stroke="#FFFFFF" stroke-width="{w}"/>' for d, w in (
        ("M0 90 C60 80 120 120 256 100", 9), ("M70 0 C80 80 60 160 90 256", 7), ("M150 0 L190 256", 5),
        ("M0 190 C80 170 170 200 256 180", 5)))
    p["map_thumbnail"] = (256, 256, svg(256, 256, '<rect width="256" height="256" fill="#E8E4D8"/>'
                                                  '<path d="M170 256 C180 200 230 170 256 160 V256 Z" fill="#A7CDEB"/>'
                                                  '<rect x="10" y="120" width="45" height="50" fill="#CFE3C0"/>'
                                                  '<rect x="105" y="20" width="35" height="55" fill="#CFE3C0"/>'
                                                  + roads +
                                                  '<path d="M128 86 C116 86 108 95 108 106 C108 122 128 142 128 142 '
                                                  'C128 142 148 122 148 106 C148 95 140 86 128 86 Z" fill="#E53935"/>'
                                                  '<circle cx="128" cy="106" r="7" fill="#FFFFFF"/>'))
    p["ListenNotes"] = (308, 28, svg(308, 28, '<text x="154" y="20" text-anchor="middle" font-family="Lato" '
                                              'font-size="15" fill="#BDBDBD">Podcast search powered by '
                                              '<tspan font-weight="bold" fill="#FFFFFF">Listen Notes</tspan></text>'))
    p["splashscreen"] = (640, 360, splash())
    return p


def splash():
    waves = "".join(
        f'<path d="M0 {300 + i * 14} C160 {270 + i * 14} 320 {330 + i * 14} 640 {290 + i * 14} V360 H0 Z" '
        f'fill="#FFFFFF" fill-opacity="{0.05 + i * 0.03}"/>' for i in range(4))
    return svg(640, 360,
               '<defs><linearGradient id="bg" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#0E3B4F"/>'
               '<stop offset="1" stop-color="#0A1E2E"/></linearGradient></defs>'
               '<rect width="640" height="360" fill="url(#bg)"/>' + waves +
               # the mark: a board with a stroke of ink
               '<rect x="76" y="112" width="120" height="92" rx="12" fill="none" stroke="#22B3B0" stroke-width="8"/>'
               '<rect x="130" y="204" width="12" height="26" fill="#22B3B0"/>'
               '<rect x="104" y="228" width="64" height="10" rx="5" fill="#22B3B0"/>'
               '<path d="M96 178 C116 140 132 186 150 150 C158 136 168 140 176 132" fill="none" stroke="#FFFFFF" '
               'stroke-width="8" stroke-linecap="round"/>'
               '<text x="228" y="184" font-family="Lato" font-weight="bold" font-size="68" fill="#FFFFFF">'
               'Kelpa <tspan fill="#22B3B0">Lumo</tspan></text>'
               '<text x="232" y="222" font-family="Lato" font-size="20" fill="#B8D4DE">'
               'Interactive whiteboard for the classroom</text>'
               '<text x="232" y="300" font-family="Lato" font-size="14" fill="#7FA6B5">Starting\u2026</text>')


def spinner_frames(size, colour, frames, workdir):
    names = []
    for i in range(frames):
        a0 = i * 360 / frames
        segs = []
        for k in range(12):
            ang = math.radians(a0 + k * 30)
            op = 0.15 + 0.85 * (k / 11)
            x1, y1 = 50 + 22 * math.cos(ang), 50 + 22 * math.sin(ang)
            x2, y2 = 50 + 40 * math.cos(ang), 50 + 40 * math.sin(ang)
            segs.append(f'<line x1="{x1:.2f}" y1="{y1:.2f}" x2="{x2:.2f}" y2="{y2:.2f}" stroke="{colour}" '
                        f'stroke-width="9" stroke-linecap="round" stroke-opacity="{op:.2f}"/>')
        name = os.path.join(workdir, f"f{i:02d}.png")
        render(svg(100, 100, "".join(segs)), name, size, size)
        names.append(name)
    return names


def animated(out, size, colour, frames, delay_cs):
    with tempfile.TemporaryDirectory() as d:
        names = spinner_frames(size, colour, frames, d)
        subprocess.run(["convert", "-delay", str(delay_cs), "-loop", "0", "-dispose", "background",
                        "-background", "none"] + names + [out], check=True)


def reflection(out):
    # soft environment, added to the picture under the water: a dim sky over a
    # dark floor, with a bright horizon band well above the centre. Flat water
    # samples the dim centre, so the picture keeps its colours; only slopes
    # catch the band as glints. Plain RGB.
    subprocess.run(["convert", "-size", "256x256", "gradient:#2C4A66-#06090C",
                    "(", "-size", "256x36", "gradient:#FFFFFF-#9FC9E8", ")", "-geometry", "+0+34", "-composite",
                    "-blur", "0x10", "-depth", "8", "-type", "TrueColor", "-define", "png:color-type=2", out], check=True)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    icons = os.path.join(root, "icons", "icons")
    os.makedirs(icons, exist_ok=True)
    for name, (w, h, text) in pictures().items():
        render(text, os.path.join(icons, name + ".png"), w, h)
    animated(os.path.join(icons, "spinner.gif"), 64, "#22B3B0", 12, 8)
    animated(os.path.join(icons, "progress_animation.gif"), 96, "#FFFFFF", 12, 8)
    textures = os.path.join(root, "textures", "textures")
    os.makedirs(textures, exist_ok=True)
    reflection(os.path.join(textures, "reflection.png"))


if __name__ == "__main__":
    main()
