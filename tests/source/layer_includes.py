#!/usr/bin/env python3
"""Fails when a source includes a layer it does not name, or includes by a relative path.

The include roots let a folder see what the folders it uses see in turn, and a relative include is
found beside the including file: neither keeps a folder to its own USES list. The uses file comes from
the build, one line a folder: the folder (relative to the source tree), a colon, the layers it uses.

Usage: layer_includes.py SOURCE_DIR USES_FILE
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inl")
# Relative includes are refused wherever a layer or the setup program keeps its sources.
RELATIVE_FREE_FOLDERS = ("src", "setup")


def read_uses(uses_file):
    """folder -> the layer folders it may include."""
    uses = {}
    with open(uses_file, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                folder, _, used = line.partition(":")
                uses[folder.strip()] = set(used.split())
    return uses


def sources_under(folder):
    for top, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(top, name)


def includes_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def relative_includes(source_dir, folder):
    for path in sources_under(os.path.join(source_dir, folder)):
        for number, included in includes_of(path):
            if ".." in included.split("/"):
                yield f"{os.path.relpath(path, source_dir)}:{number}: relative include \"{included}\""


def unnamed_layers(source_dir, folder, used, layers):
    own = os.path.basename(folder) if os.path.dirname(folder) == "src" else None
    for path in sources_under(os.path.join(source_dir, folder)):
        for number, included in includes_of(path):
            layer = included.split("/")[0]
            if layer in layers and layer != own and layer not in used:
                yield (f"{os.path.relpath(path, source_dir)}:{number}: {folder} may not use src/{layer} "
                       f"(\"{included}\"; its USES: {' '.join(sorted(used)) or 'none'})")


def main(source_dir, uses_file):
    uses = read_uses(uses_file)
    layers = {name for name in os.listdir(os.path.join(source_dir, "src"))
              if os.path.isdir(os.path.join(source_dir, "src", name))}
    faults = []
    for folder in RELATIVE_FREE_FOLDERS:
        faults += relative_includes(source_dir, folder)
    for folder, used in sorted(uses.items()):
        faults += unnamed_layers(source_dir, folder, used, layers)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
