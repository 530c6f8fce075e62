#!/usr/bin/env python3
"""Writes the key icons of the "kelpa" keyboard style.

Run from the repository root: python3 resources/tools/make_keyboard_icons.py
Each icon is a single-colour SVG on a 96 x 96 grid, named after its use and its
colour; the output is committed.
"""
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "keyboard", "styles",
                   "QtQuick", "VirtualKeyboard", "Styles", "kelpa", "images")

STROKE = 'fill="none" stroke="#{c}" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"'

SHAPES = {
    "backspace": '<path {s} d="M34 22 H80 a6 6 0 0 1 6 6 V68 a6 6 0 0 1 -6 6 H34 L10 48 Z"/>'
                 '<path {s} d="M44 36 L68 60 M68 36 L44 60"/>',
    "check": '<path {s} d="M18 50 L38 70 L78 28"/>',
    "enter": '<path {s} d="M78 20 V54 a6 6 0 0 1 -6 6 H22"/><path {s} d="M36 44 L20 60 L36 76"/>',
    "globe": '<circle {s} cx="48" cy="48" r="34"/><ellipse {s} cx="48" cy="48" rx="14" ry="34"/>'
             '<path {s} d="M14 48 H82 M20 30 H76 M20 66 H76"/>',
    "handwriting": '<path {s} d="M14 70 C24 40 34 40 36 56 C38 72 50 72 56 52 C60 40 70 38 82 44"/>'
                   '<path {s} d="M14 82 H82"/>',
    "hidekeyboard": '<rect {s} x="12" y="14" width="72" height="44" rx="6"/>'
                    '<path {s} d="M24 28 H28 M40 28 H44 M56 28 H60 M72 28 H72 M30 44 H66"/>'
                    '<path {s} d="M36 70 L48 82 L60 70"/>',
    "search": '<circle {s} cx="40" cy="40" r="24"/><path {s} d="M58 58 L82 82"/>',
    "shift": '<path {s} d="M48 14 L82 50 H64 V80 H32 V50 H14 Z"/>',
    "textmode": '<path {s} d="M14 78 L34 20 L54 78 M22 58 H46"/><path {s} d="M66 44 a10 10 0 1 1 0 20 a10 10 0 1 1 0 -20 M76 42 V80"/>',
}

ICONS = [
    ("backspace", "868482"), ("check", "868482"), ("enter", "868482"), ("globe", "868482"),
    ("handwriting", "868482"), ("hidekeyboard", "868482"), ("search", "868482"),
    ("shift", "868482"), ("shift", "80c342"), ("shift", "c5d6b6"), ("textmode", "868482"),
]


def svg(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">\n'
            + body + '\n</svg>\n')


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, colour in ICONS:
        body = SHAPES[name].format(s=STROKE.format(c=colour))
        with open(os.path.join(OUT, "%s-%s.svg" % (name, colour)), "w", encoding="utf-8") as f:
            f.write(svg(body))
    # The text-selection handle: a green drop below the cursor.
    with open(os.path.join(OUT, "selectionhandle-bottom.svg"), "w", encoding="utf-8") as f:
        f.write(svg('<path fill="#80c342" d="M48 4 L80 40 a32 32 0 1 1 -64 0 Z"/>'))


if __name__ == "__main__":
    main()
