#!/usr/bin/env python3
"""The layering check on small trees of its own: each case writes a few
sources into a fresh folder, runs scripts/check_layering.py on it and reads
its verdict."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layering.py")

# Classes of a lower folder (ui/), of the tested folder (canvas/) and of a
# folder above it (mainwindow/); a forward declaration alone defines nothing.
BASE = {
    "ui/Button.h": "#pragma once\nclass Button : public QWidget\n{\n};\n",
    "canvas/Canvas.h": '#pragma once\n#include "ui/Button.h"\nclass CommandBarButton;\nclass Canvas\n{\n};\n',
    "mainwindow/CommandBarButton.h": "#pragma once\nclass CommandBarButton\n    : public Button\n{\n};\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**BASE, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout


class CheckLayering(unittest.TestCase):
    def test_refused(self):
        cases = {
            "upward include": '#include "mainwindow/CommandBarButton.h"\n',
            "className() ==": 'bool f(QObject *o) { return o->metaObject()->className() == QLatin1String("CommandBarButton"); }\n',
            "string first": 'bool f(QObject *o) { return "CommandBarButton" != o->metaObject()->className(); }\n',
            "qstrcmp over two lines": 'bool f(QObject *o)\n{\n    return qstrcmp(o->metaObject()->className(),\n'
                                      '                   "CommandBarButton") == 0;\n}\n',
            "inherits": 'bool f(QObject *o) { return o->inherits("CommandBarButton"); }\n',
            "a variable holding the name": 'bool f(QObject *o)\n{\n    const char *name = o->metaObject()->className();\n'
                                           '    return qstrcmp(name, "CommandBarButton") == 0;\n}\n',
        }
        for case, code in cases.items():
            with self.subTest(case):
                code_, out = run({"canvas/Probe.cpp": code})
                self.assertEqual(code_, 1, out)
                self.assertIn("canvas/Probe.cpp:", out)
                self.assertIn("mainwindow/", out)

    def test_accepted(self):
        cases = {
            "a class of a lower folder": 'bool f(QObject *o) { return o->inherits("Button"); }\n',
            "a class of its own folder": 'bool f(QObject *o) { return qstrcmp(o->metaObject()->className(), "Canvas") == 0; }\n',
            "a Qt class": 'bool f(QObject *o) { return o->inherits("QSlider"); }\n',
            "the upper folder naming its own class": "",
            "a name in a comment": '// once: o->inherits("CommandBarButton")\nint x;\n',
            "a class name logged, not compared": 'void f(QObject *o) { log("CommandBarButton", o->metaObject()->className()); }\n',
        }
        for case, code in cases.items():
            with self.subTest(case):
                files = {"canvas/Probe.cpp": code}
                if not code:
                    files = {"mainwindow/Probe.cpp": 'bool f(QObject *o) { return o->inherits("CommandBarButton"); }\n'}
                code_, out = run(files)
                self.assertEqual(code_, 0, out)


if __name__ == "__main__":
    unittest.main()
