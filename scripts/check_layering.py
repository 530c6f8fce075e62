#!/usr/bin/env python3
"""Checks the folder layering of the source tree: a folder includes only
itself and the folders below it, and names no class of a folder above it in
a class-name test.

    python3 scripts/check_layering.py [SOURCE_ROOT]

Reads every quoted #include of the C++ sources and every <header> of the
Designer forms, and every class-name test of the C++ sources: a comparison
(==, !=, strcmp) of a className() with a string, and inherits("..."). A
string naming a class that is defined only in folders above the testing one
reaches upwards just as an include would. Prints one line per include or
test that reaches upwards (or out of splash/, which stands alone on Qt) and
per source folder missing from the order, and exits with 1 when there is
any; 0 and a summary otherwise. The order is the one docs/architecture.md gives.
"""

import os
import re
import sys

# Lowest first.
ORDER = [
    "app", "hl7", "ui", "document", "canvas", "shapes/ink", "shapes/media",
    "instruments", "shapes/structured", "sports", "medical", "online", "files",
    "importexport", "lesson", "collaboration", "mainwindow", "startscreen",
]
# Folders that include no other folder of the tree.
ALONE = ["splash"]
# Folders that hold no C++ sources of the program (fuzz/: the fuzz targets,
# built by scripts/fuzz.sh, which may include any folder, as tests do).
NOT_SOURCES = {"bench", "build", "cmake", "fuzz", "resources", "scripts", "tests"}
# Known upward includes still to be removed: (including file, included file).
STILL_OPEN = set()

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".ui")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FORM_HEADER = re.compile(r"<header>([^<]+)</header>")
CPP_SUFFIXES = (".h", ".hpp", ".cpp")
# A class or struct definition (not a forward declaration): the name, then
# base classes or the body.
CLASS_DEFINITION = re.compile(r"\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{")
INHERITS = re.compile(r'\binherits\(\s*"(\w+)"\s*\)')
STRING = re.compile(r'"(\w+)"')
COMPARISON = re.compile(r"==|!=|\bq?strcmp\b|\bcompare\b")
# A variable set to a class name: `const char *name = object->metaObject()->className()`.
CLASS_NAME_HOLDER = re.compile(r"(\w+)\s*=\s*[^;=]*\bclassName\(\)")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def folder_of(path, folders):
    """The longest folder of `folders` that `path` lies in, or None."""
    for folder in sorted(folders, key=len, reverse=True):
        if path.startswith(folder + "/"):
            return folder
    return None


def source_files(root, folder):
    for directory, subdirectories, files in os.walk(os.path.join(root, folder)):
        subdirectories.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            match = INCLUDE.match(line) or (path.endswith(".ui") and FORM_HEADER.search(line))
            if match:
                yield number, match.group(1).strip()


def code_of(root, path):
    """The text of a C++ source with its comments blanked (line breaks kept)."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        code = text.read()
    return COMMENT.sub(lambda match: re.sub(r"[^\n]", " ", match.group(0)), code)


def defining_folders(root, folders):
    """Every class defined in the headers (the classes other folders could
    name): name -> the folders defining it."""
    defined = {}
    for folder in folders:
        for path in source_files(root, folder):
            if path.endswith((".h", ".hpp")):
                for match in CLASS_DEFINITION.finditer(code_of(root, path)):
                    defined.setdefault(match.group(1), set()).add(folder)
    return defined


def class_name_tests(root, path):
    """(line, class name) of every class-name test in a C++ source: the
    string of an inherits() call, and the strings of each statement that
    compares a className(), or a variable the file sets to one."""
    code = code_of(root, path)
    for match in INHERITS.finditer(code):
        yield code.count("\n", 0, match.start()) + 1, match.group(1)
    holders = set(CLASS_NAME_HOLDER.findall(code))
    names = re.compile(r"className\(\)" + "".join(rf"|\b{re.escape(name)}\b" for name in sorted(holders)))
    start = 0
    for statement in re.split(r"[;{}]", code):
        if names.search(statement) and COMPARISON.search(statement):
            for match in STRING.finditer(statement):
                yield code.count("\n", 0, start + match.start()) + 1, match.group(1)
        start += len(statement) + 1


def unplaced_folders(root, folders):
    """Top-level folders with C++ sources that the order does not place."""
    tops = {folder.split("/")[0] for folder in folders}
    faults = []
    for entry in sorted(os.listdir(root)):
        if entry.startswith(".") or entry in NOT_SOURCES or not os.path.isdir(os.path.join(root, entry)):
            continue
        for path in source_files(root, entry):
            if entry not in tops or folder_of(path, folders) is None:
                faults.append(f"{path}: folder {os.path.dirname(path)}/ has no place in the folder order")
                break
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    folders = ORDER + ALONE
    rank = {folder: index for index, folder in enumerate(ORDER)}
    faults = unplaced_folders(root, folders)
    checked = 0
    seen_open = set()
    for folder in folders:
        for path in source_files(root, folder):
            for number, included in includes(root, path):
                target = folder_of(included, folders)
                if target is None or target == folder:
                    continue
                checked += 1
                if (path, included) in STILL_OPEN:
                    seen_open.add((path, included))
                elif folder in ALONE or target in ALONE:
                    faults.append(f"{path}:{number}: {folder}/ includes {included}, "
                                  f"but {folder if folder in ALONE else target}/ stands alone")
                elif rank[target] > rank[folder]:
                    faults.append(f"{path}:{number}: {folder}/ includes {included}, "
                                  f"which lies in {target}/ above it")
    defined = defining_folders(root, folders)
    tests = 0
    for folder in folders:
        for path in source_files(root, folder):
            if not path.endswith(CPP_SUFFIXES):
                continue
            for number, name in class_name_tests(root, path):
                owners = defined.get(name)
                if not owners or folder in owners:
                    continue
                tests += 1
                if folder in ALONE or any(owner in ALONE for owner in owners):
                    continue
                lowest = min(owners, key=lambda owner: rank[owner])
                if rank[lowest] > rank[folder]:
                    faults.append(f"{path}:{number}: {folder}/ tests for the class name {name}, "
                                  f"a class of {lowest}/ above it (ask the object through a virtual "
                                  f"or an interface of a lower folder)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s); folder order, lowest first: {' < '.join(ORDER)}")
        return 1
    known = ", ".join(f"{a} -> {b}" for a, b in sorted(seen_open))
    print(f"{checked} includes between folders, all downwards" + (f" but the known {known}" if known else "")
          + f"; {tests} class-name tests of other folders' classes, none upwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
