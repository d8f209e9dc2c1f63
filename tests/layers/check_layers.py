#!/usr/bin/env python3
"""The layers hold in the files, not only in the build.

1. No file of a core folder (platform, picture, convert, screen, machine, browse,
   export) nor of the
   command line (cli) includes anything from app/ or widgets/, and no file of
   widgets/ includes anything from app/. The build cannot see this: every
   target has src/ on its include path.
2. The README's layer table names, for each target, exactly the folders of
   src/ that the target's sources come from.
3. The core's folders stand in one order, lowest first (LAYER_ORDER): a file
   includes only its own folder and those below it, so the arrows between
   them run one way and no two folders lean on each other.
4. No file of app/ or cli/ names an output's suffix or extension itself (a
   string literal "_mlt", ".tap", "raw", "castle_zx.mlt", ...): the names come
   from the export table (export/Formats.cpp), so the window and the command
   line cannot name a file differently.

Usage: check_layers.py SRC_DIR README TARGET=SOURCE|SOURCE|... ...
(the source lists as CMake hands them over, relative to SRC_DIR or absolute).
"""
import os
import re
import sys

# Lowest first: the system's services, pictures, the picture name search, the
# window's conversion, the screen maker, the Spectrum models, the one entry,
# the files written, the command line.
LAYER_ORDER = ("platform", "picture", "browse", "convert", "screen", "machine", "pipeline", "export", "cli")
CORE = LAYER_ORDER
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def include_faults(src):
    faults = []
    for top, _, files in os.walk(src):
        rel_top = os.path.relpath(top, src)
        folder = rel_top.split(os.sep)[0]
        if folder in CORE:
            banned = ("app/", "widgets/")
        elif folder == "widgets":
            banned = ("app/",)
        else:
            continue
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(top, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for included in INCLUDE.findall(f.read()):
                    if included.startswith(banned):
                        faults.append(f"src/{os.path.relpath(path, src)} includes {included}")
    return faults


def sources(src, folder):
    """(path, text) of every C++ file below src/folder, in a stable order."""
    for top, _, files in sorted(os.walk(os.path.join(src, folder))):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(top, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    yield path, f.read()


def order_faults(src):
    faults = []
    for rank, folder in enumerate(LAYER_ORDER):
        allowed = set(LAYER_ORDER[: rank + 1])
        for path, text in sources(src, folder):
            for included in INCLUDE.findall(text):
                target = included.split("/")[0]
                if "/" in included and target in LAYER_ORDER and target not in allowed:
                    faults.append(f"src/{os.path.relpath(path, src)} includes {included}, a layer above {folder}/")
    return faults


FORMAT_TABLE = os.path.join("export", "Formats.cpp")
FORMAT_ROW = re.compile(r'\{\s*TFormatId::\w+\s*,\s*"[^"]*"\s*,\s*"([^"]*)"\s*,\s*"([^"]*)"')
# Pictures are read as BMP too, so ".bmp" inside a longer text may speak of
# an input ("its *.bmp files"); only a whole literal "bmp" or ".bmp" names an output.
INPUT_EXTENSIONS = ("bmp", "png")
# String and character literals and comments, in the order they start, so that
# a "//" inside a string or a quote inside a comment is read as what it is.
TOKEN = re.compile(r'"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|//[^\n]*|/\*.*?\*/', re.S)


def output_names(src):
    """(whole, contained): literals that name an output as a whole, and parts
    that name one wherever they appear in a literal."""
    with open(os.path.join(src, FORMAT_TABLE), encoding="utf-8") as f:
        rows = FORMAT_ROW.findall(f.read())
    whole, contained = set(), set()
    for suffix, extension in rows:
        if suffix:
            whole.add(suffix)
            contained.add(suffix)
        whole.update({extension, "." + extension})
        if extension not in INPUT_EXTENSIONS:
            contained.add("." + extension)
    return rows, whole, contained


def suffix_faults(src):
    rows, whole, contained = output_names(src)
    if not rows:
        return [f"src/{FORMAT_TABLE}: no rows of the export table found"]
    faults = []
    for folder in ("app", "cli"):
        for path, text in sources(src, folder):
            for token in TOKEN.finditer(text):
                literal = token.group(0)
                if not literal.startswith('"'):
                    continue
                value = literal[1:-1]
                named = value if value in whole else next((p for p in contained if p in value), None)
                if named is not None:
                    line = text.count("\n", 0, token.start()) + 1
                    faults.append(f"src/{os.path.relpath(path, src)}:{line} names the output "
                                  f"{named!r} itself ({literal}): take it from the export table")
    return faults


def readme_layers(readme):
    """{target: set of folders} from the rows of the README's layer table."""
    layers = {}
    with open(readme, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 3:
                continue
            target = re.fullmatch(r"`([\w-]+)`", cells[0])
            if target:
                layers[target.group(1)] = set(re.findall(r"`src/([\w-]+)/", cells[1]))
    return layers


def source_folders(src, sources):
    folders = set()
    for source in filter(None, sources.split("|")):
        path = source if os.path.isabs(source) else os.path.join(src, source)
        rel = os.path.relpath(os.path.normpath(path), src)
        if rel.startswith(".."):
            continue  # generated files (moc, resources) live in the build tree
        folders.add(rel.split(os.sep)[0])
    return folders


def main():
    src, readme = sys.argv[1], sys.argv[2]
    faults = include_faults(src) + order_faults(src) + suffix_faults(src)
    layers = readme_layers(readme)
    for argument in sys.argv[3:]:
        target, _, sources = argument.partition("=")
        built = source_folders(src, sources)
        if target not in layers:
            faults.append(f"README: no row for {target} (built from {sorted(built)})")
        elif layers[target] != built:
            faults.append(f"README: {target} lists {sorted(layers[target])}, the build has {sorted(built)}")
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
