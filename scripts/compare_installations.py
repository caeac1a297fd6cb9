#!/usr/bin/env python3
"""Compares two installations of the same served tree, one per platform.

Each argument is a folder holding "program/" (the front end and the velmarsoft.conf it wrote
beside itself) and "Велмар 6/" (the installation). Prints the differences, nothing when they
agree. Files compare byte for byte, except the configuration files: they compare as text in
their encoding, with the installation folder written as <folder> and separators as "/" in
the paths below it, and the login database's drawn seven digits as #######; and the
installation's record: as JSON, all but when it was written, its configuration files by kind
only (their bytes differ as the configuration files do).
"""
import json
import os
import re
import sys

FOLDER = "Велмар 6"
CONFIGURATION = {"VelmarStart.ini", "VelmarStart_.ini", "velmarsoft.conf"}
RECORD = ".velmar_install.record"
UNINSTALLERS = ".velmar_uninstall"
DRAWN = re.compile(r"Login_[0-9]{7}\.vs")


def files(root):
    found = {}
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.join(folder, name)
            found[DRAWN.sub("Login_#######.vs", os.path.relpath(path, root))] = path
    return found


def text(path, folder_native):
    data = open(path, "rb").read()
    if data.startswith(b"\xff\xfe"):
        encoding, body = "utf-16le+bom", data[2:].decode("utf-16-le")
    elif data.startswith(b"\xef\xbb\xbf"):
        encoding, body = "utf-8+bom", data[3:].decode("utf-8")
    else:
        encoding, body = "utf-8", data.decode("utf-8", errors="replace")
    lines = []
    for line in body.split("\n"):
        if folder_native in line:
            head, tail = line.split(folder_native, 1)
            line = head + "<folder>" + tail.replace("\\", "/")
        lines.append(DRAWN.sub("Login_#######.vs", line))
    return encoding, lines


def record(path):
    document = json.load(open(path, encoding="utf-8"))
    document.pop("written", None)
    # Only Windows has a system folder whose runtime library installations share and count.
    document.pop("runtime_library", None)
    kept = {}
    for entry in document.pop("files", []):
        path_in = DRAWN.sub("Login_#######.vs", entry.pop("path"))
        if entry.get("configuration"):
            entry = {"configuration": True}
        kept[path_in] = entry
    document["files"] = kept
    return document


def compare_records(name, a, b):
    left, right = record(a), record(b)
    differences = []
    for key in sorted(set(left) | set(right)):
        if key != "files" and left.get(key) != right.get(key):
            differences.append(f"{name}: {key} {left.get(key)!r} on Linux, "
                               f"{right.get(key)!r} on Windows")
    for path in sorted(set(left["files"]) | set(right["files"])):
        if left["files"].get(path) != right["files"].get(path):
            differences.append(f"{name}: {path} {left['files'].get(path)!r} on Linux, "
                               f"{right['files'].get(path)!r} on Windows")
    return differences


def main(linux, windows):
    differences = []
    # The installation folders as each front end wrote them, native separators and all.
    natives = {
        linux: os.path.join(linux, FOLDER) + "/",
        windows: "Z:" + os.path.join(windows, FOLDER).replace("/", "\\") + "\\",
    }
    for part in (FOLDER, "program"):
        missing = [root for root in (linux, windows) if not os.path.isdir(os.path.join(root, part))]
        if missing:
            differences += [f"{part}: not in {root}" for root in missing]
            continue
        left = files(os.path.join(linux, part))
        right = files(os.path.join(windows, part))
        for name in sorted(set(left) | set(right)):
            # The program, and on Windows the programs that remove the installation.
            if name.startswith("velmar_install_cli") or name.startswith(UNINSTALLERS):
                continue
            if name not in left or name not in right:
                differences.append(f"{part}/{name}: only in the "
                                   f"{'Windows' if name in right else 'Linux'} installation")
                continue
            a, b = left[name], right[name]
            if os.path.isdir(a) != os.path.isdir(b):
                differences.append(f"{part}/{name}: a folder on one side only")
            elif os.path.isdir(a):
                continue
            elif name == RECORD:
                differences += compare_records(f"{part}/{name}", a, b)
            elif os.path.basename(name) in CONFIGURATION:
                ta, tb = text(a, natives[linux]), text(b, natives[windows])
                if ta[0] != tb[0]:
                    differences.append(f"{part}/{name}: {ta[0]} on Linux, {tb[0]} on Windows")
                for la, lb in zip(ta[1], tb[1]):
                    if la != lb:
                        differences.append(f"{part}/{name}: {la!r} on Linux, {lb!r} on Windows")
                if len(ta[1]) != len(tb[1]):
                    differences.append(f"{part}/{name}: {len(ta[1])} lines on Linux, "
                                       f"{len(tb[1])} on Windows")
            elif open(a, "rb").read() != open(b, "rb").read():
                differences.append(f"{part}/{name}: the bytes differ")
    print("\n".join(differences), end="\n" if differences else "")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
