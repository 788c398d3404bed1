#!/usr/bin/env python3
"""Fails when two sources of one target define a file-local function of the same name.

A unity build compiles a target's sources as one file, so such functions meet: where their parameters
differ, a call can pick the other file's overload without any error. Each list file names the
target's folder on its first line and its sources after it.

Usage: unity_names.py LIST_FILE...
"""

import collections
import json
import os
import subprocess
import sys


def file_local_functions(sources):
    """(named namespace, function name) -> files, for functions in an anonymous namespace or static."""
    found = collections.defaultdict(set)
    if not sources:
        return found
    tags = subprocess.run(["ctags", "--output-format=json", "--languages=C++", "--kinds-C++=f",
                           "--fields=+sZ", "-f", "-", *sources],
                          check=True, capture_output=True, text=True).stdout
    for line in tags.splitlines():
        tag = json.loads(line)
        scope = tag.get("scope", "")
        if tag.get("scopeKind", "namespace") != "namespace":
            continue  # members of a class or struct
        if tag["name"].isupper():
            continue  # a macro's use read as a definition (TEST, TEST_F...)
        parts = scope.split("::") if scope else []
        local = any(p.startswith("__anon") for p in parts) or tag.get("file", False)
        if local:
            named = "::".join(p for p in parts if not p.startswith("__anon"))
            found[(named, tag["name"])].add(tag["path"])
    return found


def sources_of(list_file):
    with open(list_file, encoding="utf-8") as f:
        lines = [l.strip() for l in f if l.strip()]
    folder, names = lines[0], lines[1:]
    paths = (n if os.path.isabs(n) else os.path.join(folder, n) for n in names)
    return sorted({p for p in paths if p.endswith(".cpp")})


def main(list_files):
    clashes = []
    for list_file in list_files:
        target = os.path.splitext(os.path.basename(list_file))[0]
        for (named, name), files in sorted(file_local_functions(sources_of(list_file)).items()):
            if len(files) > 1:
                where = f"{named}::{name}" if named else name
                clashes.append(f"{target}: {where} in " + ", ".join(sorted(files)))
    for clash in clashes:
        print(clash)
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
