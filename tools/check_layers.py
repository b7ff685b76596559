#!/usr/bin/env python3
"""Checks the layering rule of src/: a folder includes only folders of a lower layer (and itself).

Layers, lowest first:
  core <- io, modes <- export <- fielddata, view3d, contour, analysis <- overview <- mainwindow <- render <- ui <- app
The drawing stages (fielddata, view3d, contour) and the analyses of a mode's fields (analysis)
share one layer and include none of each other; modes (the analytic guide modes) needs nothing
but the standard library and sits low, so that the analyses and qbem-genfield share it;
export sits below them because the wireframe and the contour map write their records into its XY
data file. Exits 1 and names every include that breaks the rule.
"""
import pathlib
import re
import sys

LAYERS = {
    "core": 0, "io": 1, "modes": 1, "export": 2,
    "fielddata": 3, "view3d": 3, "contour": 3, "analysis": 3,
    "overview": 4, "mainwindow": 5, "render": 6, "ui": 7, "app": 8,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.M)


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in LAYERS:
            faults.append(f"{path}: the folder {folder} has no layer")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for line_no, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if target == folder:
                continue
            if target not in LAYERS:
                faults.append(f"{path}:{line_no}: includes {target}/, a folder with no layer")
            elif LAYERS[target] >= LAYERS[folder]:
                faults.append(f"{path}:{line_no}: {folder}/ includes {target}/, which is not below it")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) break the layering" if faults else "the layering holds")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
