#!/usr/bin/env python3
"""The layer rules of README's "Working here", checked over src/.

Each folder may include only the folders of ours its row lists (and itself);
only src/platform/linux/ and src/main/ include GTK, GLib, GIO, WebKit,
libdbusmenu or X11; only src/platform/ reads the XDG_* variables. Prints one
line per broken rule and exits 1 when there is any.
"""
import os
import re
import sys

# Longest prefix first: a file belongs to the deepest folder that names it.
ALLOWED = {
    "common": set(),
    "crypto": {"common"},
    "net": {"common"},
    "config": {"common"},
    "store": {"common", "crypto"},
    "vault": {"common", "crypto", "store", "net"},
    "totp": {"common", "crypto", "store"},
    "platform": {"common", "config"},
    "platform/linux": {"common", "config", "platform"},
    "platform/headless": {"common", "config", "platform"},
    "app": {"common", "crypto", "net", "store", "vault", "totp", "config", "platform"},
    "main": None,  # the composition root includes everything
}
DESKTOP_ONLY = {"platform/linux", "main"}
XDG_READERS = {"platform", "platform/linux", "platform/headless"}

DESKTOP_HEADER = re.compile(
    r"(gtk|gdk|gdk-pixbuf|glib|glib-unix|gio|gobject|webkit2?|JavaScriptCore|jsc|libdbusmenu-[a-z]+|X11)[/.]")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
XDG_READ = re.compile(r'getenv\s*\(\s*"XDG_')


def layer_of(rel):
    """The layer of a path under src/: the deepest folder ALLOWED names."""
    parts = rel.split("/")[:-1]
    for n in range(len(parts), 0, -1):
        folder = "/".join(parts[:n])
        if folder in ALLOWED:
            return folder
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(root, "src")
    faults = []
    for base, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".hpp", ".h", ".in")):
                continue
            path = os.path.join(base, name)
            rel = os.path.relpath(path, src)
            layer = layer_of(rel)
            if layer is None:
                faults.append(f"src/{rel}: in no layer of scripts/check_layers.py")
                continue
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
            for number, line in enumerate(lines, 1):
                where = f"src/{rel}:{number}"
                if layer not in XDG_READERS and XDG_READ.search(line):
                    faults.append(f"{where}: reads an XDG_* variable outside src/platform/")
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, target = m.groups()
                if quote == "<":
                    if layer not in DESKTOP_ONLY and DESKTOP_HEADER.match(target):
                        faults.append(f"{where}: includes <{target}>; only src/platform/linux/ and src/main/ "
                                      "include the desktop libraries")
                    continue
                # Ours: beside the file, else from src/ (the generated config/product.hpp too).
                beside = os.path.normpath(os.path.join(os.path.dirname(rel), target))
                if os.path.exists(os.path.join(src, beside)):
                    target = beside
                used = layer_of(target)
                if used is None:
                    faults.append(f'{where}: includes "{target}", which is in no layer')
                    continue
                allowed = ALLOWED[layer]
                if allowed is not None and used != layer and used not in allowed:
                    faults.append(f"{where}: src/{layer}/ includes {used}/ ({target}); it may include "
                                  + (", ".join(f"{a}/" for a in sorted(allowed)) or "nothing of ours"))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} includes break the layer rules (README, Working here)")
        return 1
    print("check_layers: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
