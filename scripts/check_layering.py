#!/usr/bin/env python3
"""Checks the folder layering of the source tree: a folder includes only
itself and the folders below it.

    python3 scripts/check_layering.py [SOURCE_ROOT]

Reads every quoted #include of the C++ sources and every <header> of the
Designer forms. Prints one line per include that reaches upwards (or out of
splash/, which stands alone on Qt) and per source folder missing from the
order, and exits with 1 when there is any; 0 and a summary otherwise. The
order is the one docs/architecture.md gives.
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
# Folders that hold no C++ sources of the program.
NOT_SOURCES = {"bench", "build", "cmake", "resources", "scripts", "tests"}
# Known upward includes still to be removed: (including file, included file).
STILL_OPEN = {
    # The HL7 listener hands parsed messages to a receiver in its own work.
    ("hl7/MedicalListener.h", "medical/MedicalRecord.h"),
}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".ui")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
FORM_HEADER = re.compile(r"<header>([^<]+)</header>")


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
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s); folder order, lowest first: {' < '.join(ORDER)}")
        return 1
    known = ", ".join(f"{a} -> {b}" for a, b in sorted(seen_open))
    print(f"{checked} includes between folders, all downwards" + (f" but the known {known}" if known else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
