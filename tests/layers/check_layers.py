#!/usr/bin/env python3
"""Checks that every folder includes only itself and the folders below it.

Each row names a folder and its layer; a file belongs to the longest folder that holds
it, and "libs/*" or "app/ui/*" make every sub-folder a folder of its own. A folder may
include its own files and those of a lower layer, never one of its own layer or above.
A test under tests/<path> belongs to the folder it tests (app/<path>, libs/<path> or
<path>) and may also include tests/support.
"""

LAYERS = """
0   resources
0   libs/subband
0   platform/speech
0   libs/hidflash
1   libs/*
1   platform
2   app/core
3   app/cloud
3   app/store
4   app/config
5   app/usage
6   app/account
7   app/sync
8   app/ai
9   app/device
10  app/recording
11  app/ui
12  app/ui/*
13  app/startup
14  app
15  tests/support
"""

import os
import re
import sys

SCANNED = ("app", "libs", "platform", "resources", "tests")
INCLUDE_ROOTS = ("app", "", "tests")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def parse_layers():
    rows = []
    for line in LAYERS.strip().splitlines():
        rank, folder = line.split()
        rows.append((folder, int(rank)))
    return rows


def folder_of(path, rows):
    """The layer folder holding a repository-relative path, and its rank, or None."""
    best = None
    for folder, rank in rows:
        if folder.endswith("/*"):
            base = folder[:-2]
            if not path.startswith(base + "/"):
                continue
            rest = path[len(base) + 1:].split("/")
            if len(rest) < 2:
                continue
            name = base + "/" + rest[0]
        elif path == folder or path.startswith(folder + "/"):
            name = folder
        else:
            continue
        # An exact row wins over a pattern that names the same folder.
        if best is None or len(name) > len(best[0]) or (len(name) == len(best[0]) and not folder.endswith("/*")):
            best = (name, rank)
    return best


def owner_of(path, rows, root):
    """The folder a file answers to: a test answers to the folder it tests."""
    if path.startswith("tests/") and not path.startswith("tests/support/"):
        rest = path[len("tests/"):]
        top = rest.split("/")[0]
        for base in ("app/", "libs/", ""):
            if os.path.isdir(os.path.join(root, base + top)):
                return folder_of(base + rest, rows)
        return None
    return folder_of(path, rows)


def index_tree(root):
    files = set()
    for top in SCANNED:
        for directory, subdirs, names in os.walk(os.path.join(root, top)):
            subdirs[:] = [d for d in subdirs if not d.startswith(".")]
            for name in names:
                if name.endswith(SOURCE_SUFFIXES):
                    files.add(os.path.relpath(os.path.join(directory, name), root))
    return files


def resolve(include, source, files):
    """The repository path an include names, searching as the build's include paths do."""
    candidates = [os.path.normpath(os.path.join(os.path.dirname(source), include))]
    candidates += [os.path.normpath(os.path.join(r, include)) for r in INCLUDE_ROOTS]
    for candidate in candidates:
        for name in (candidate, candidate + ".in"):
            if name in files:
                return name
    # Headers reached through a library's or a test kit's own include folder: accepted
    # when exactly one file there fits.
    matches = sorted(f for f in files if f.startswith(("libs/", "tests/"))
                     and (f.endswith("/" + include) or f.endswith("/" + include + ".in")))
    if len(matches) == 1:
        return matches[0]
    return None


def check(root):
    rows = parse_layers()
    files = index_tree(root)
    faults = []
    for source in sorted(files):
        owner = owner_of(source, rows, root)
        if owner is None:
            faults.append(f"{source}: folder is not in the layer table")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                include = match.group(1)
                if include.endswith(".moc") or include.startswith("moc_"):
                    continue  # written by moc into the build folder
                target = resolve(include, source, files)
                where = f"{source}:{number}: #include \"{include}\""
                if target is None:
                    faults.append(f"{where}: no such file in the tree")
                    continue
                if source.startswith("tests/") and target.startswith("tests/support/"):
                    continue
                wanted = owner_of(target, rows, root)
                if wanted is None:
                    faults.append(f"{where}: {target} is in no layer")
                elif wanted[0] != owner[0] and wanted[1] >= owner[1]:
                    faults.append(f"{where}: {owner[0]} may not include {wanted[0]}, which is not below it")
    return faults


def self_test():
    """Runs the check on a small tree that breaks the order in known ways."""
    import tempfile
    tree = {
        "app/core/a/A.h": '#include "core/b/B.h"\n',
        "app/core/b/B.h": '#include "cloud/C.h"\n',
        "app/cloud/C.h": '#include "core/a/A.h"\n#include "store/S.h"\n',
        "app/store/S.h": '#include "core/a/A.h"\n',
        "app/ui/U.h": "",
        "app/ui/one/One.h": '#include "ui/U.h"\n#include "ui/two/Two.h"\n',
        "app/ui/two/Two.h": '#include "ui/one/One.h"\n',
        "libs/lib/L.h": '#include "core/a/A.h"\n',
        "tests/core/a/tst_a.cpp": '#include "core/a/A.h"\n#include "support/K.h"\n#include "cloud/C.h"\n',
        "tests/support/K.h": '#include "cloud/C.h"\n',
    }
    expected = [
        'app/cloud/C.h:2: #include "store/S.h"',
        'app/core/b/B.h:1: #include "cloud/C.h"',
        'app/ui/one/One.h:2: #include "ui/two/Two.h"',
        'app/ui/two/Two.h:1: #include "ui/one/One.h"',
        'libs/lib/L.h:1: #include "core/a/A.h"',
        'tests/core/a/tst_a.cpp:3: #include "cloud/C.h"',
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        found = [fault.split(": ")[0] + ": " + fault.split(": ")[1] for fault in check(root)]
    if found != expected:
        print("self-test: expected", expected, "found", found)
        return 1
    return 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layer order")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
