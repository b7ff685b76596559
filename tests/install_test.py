#!/usr/bin/env python3
"""The install as a user gets it: `cmake --install` into a fresh prefix ships the samples by name
(never what a run left beside them) in a read-only folder, qbem-genfield, the man pages, the
LICENSE and, with the viewer, the desktop entry that opens both kinds of file, the MIME types it
names (a .ex file is ours with the prefix ahead of the system's data folders) and the metainfo;
the core's component alone is what a build without Qt installs. The first steps of the README
then run from the installed copy, writing into the working folder, and the uninstall target
takes every installed file away again.

usage: install_test.py BUILD_DIR SOURCE_DIR viewer|core   (what the build has)
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from checks import check, finish  # noqa: E402

BUILD, SOURCE, HAS = sys.argv[1], sys.argv[2], sys.argv[3]
SAMPLES = {"te11.ex", "te11.ey", "te21.hz", "tm01.ez", "te11.plc"}
CORE = {"bin/qbem-batch", "bin/qbem-genfield", "share/man/man1/qbem-batch.1", "share/man/man1/qbem-genfield.1",
        "share/qbem/qbem.hlp", "share/doc/qbem/LICENSE"} | {f"share/qbem/samples/{s}" for s in SAMPLES}
VIEWER = {"bin/qbem", "share/man/man1/qbem.1", "share/applications/qbem.desktop", "share/mime/packages/qbem.xml",
          "share/icons/hicolor/scalable/apps/qbem.svg", "share/metainfo/org.quenbyem.qbem.metainfo.xml"}


def installed(prefix):
    """Every file under the prefix, relative to it (the databases the tests build aside)."""
    found = set()
    for root, _, names in os.walk(prefix):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), prefix))
    return found


def install(prefix, *component):
    p = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix, *component], capture_output=True, text=True)
    check(p.returncode == 0, f"cmake --install {' '.join(component)}: {p.stderr.strip()}")
    files = installed(prefix)
    print(f"cmake --install {' '.join(component) or '(everything)'} puts into the prefix:")
    for f in sorted(files):
        print("   ", f)
    return files


with tempfile.TemporaryDirectory(prefix="qbem-install-") as work:
    # The core alone: what a headless server gets, the same files as a build without Qt installs.
    if HAS == "viewer":
        core = install(os.path.join(work, "core"), "--component", "core")
        check(core == CORE, f"the core component installs {sorted(core ^ CORE)} beyond or short of the core")
    prefix = os.path.join(work, "prefix")
    files = install(prefix)
    expected = CORE | (VIEWER if HAS == "viewer" else set())
    check(files == expected, f"the install puts {sorted(files ^ expected)} beyond or short of what it should")
    samples = os.path.join(prefix, "share", "qbem", "samples")
    check(set(os.listdir(samples)) == SAMPLES, f"installed samples {sorted(os.listdir(samples))}")
    check(not os.stat(samples).st_mode & (stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH), "the samples folder is read-only")
    for tool in ("qbem", "qbem-batch", "qbem-genfield") if HAS == "viewer" else ("qbem-batch", "qbem-genfield"):
        check(os.access(os.path.join(prefix, "bin", tool), os.X_OK), f"bin/{tool} is installed")
    for page in [f for f in expected if f.startswith("share/man/")]:
        with open(os.path.join(prefix, page)) as f:
            text = f.read()
        check(text.startswith(".TH ") and ".SH OPTIONS" in text and "\\fB\\-\\-help\\fR" in text,
              f"{page} is a man page with its options")
    if HAS == "viewer":
        with open(os.path.join(prefix, "share", "applications", "qbem.desktop")) as f:
            desktop = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        check(desktop.get("Exec") == "qbem %f", f"Exec={desktop.get('Exec')}")
        mime = ET.parse(os.path.join(prefix, "share", "mime", "packages", "qbem.xml")).getroot()
        ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
        types = {t.get("type"): {g.get("pattern") for g in t.iter(ns + "glob")} for t in mime.iter(ns + "mime-type")}
        check(set(desktop.get("MimeType", "").strip(";").split(";")) == set(types), f"MimeType names {sorted(types)}")
        check(set().union(*types.values()) == {"*.plc", "*.ex", "*.ey", "*.ez", "*.hx", "*.hy", "*.hz"},
              f"globs {types}")
        check(all(g.get("weight") == "60" for g in mime.iter(ns + "glob")), "every glob weighs 60")
        # The desktop's view of a .ex file, which is also text/x-elixir's: ours.
        if shutil.which("update-mime-database") and shutil.which("gio"):
            mime_db = os.path.join(work, "data", "mime")
            shutil.copytree(os.path.join(prefix, "share", "mime"), mime_db)
            subprocess.run(["update-mime-database", mime_db], check=True, capture_output=True)
            field = os.path.join(work, "te11.ex")
            shutil.copy(os.path.join(SOURCE, "samples", "te11.ex"), field)
            # Ahead of the system's folders, and behind them too: there only the globs' weight wins.
            for order in ("ahead", "behind"):
                data = [os.path.join(work, "data"), "/usr/local/share", "/usr/share"]
                if order == "behind":
                    data = data[1:] + data[:1]
                env = dict(os.environ, XDG_DATA_DIRS=":".join(data), XDG_DATA_HOME=os.path.join(work, "home"))
                p = subprocess.run(["gio", "info", "-a", "standard::content-type", field], env=env,
                                   capture_output=True, text=True)
                check("standard::content-type: application/x-qbem-field" in p.stdout,
                      f"with the prefix {order}, gio takes te11.ex for {p.stdout.strip()} {p.stderr.strip()}")
        else:
            print("the MIME type of a .ex file is not checked: update-mime-database or gio is missing")
    # A second install over the first (the folder is read-only by then) works too.
    p = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
    check(p.returncode == 0, f"second cmake --install: {p.stderr.strip()}")

    # The README's first steps from the installed copy, in a folder of the user's.
    runs = os.path.join(work, "runs")
    os.makedirs(runs)
    batch = os.path.join(prefix, "bin", "qbem-batch")
    sample = os.path.join(samples, "te11.ex")
    p = subprocess.run([batch, sample, "--figures", "1", "--output", "te11", "--data", "data", "--save-plc", "te11.plc"],
                       cwd=runs, capture_output=True, text=True)
    check(p.returncode == 0, f"qbem-batch on the installed sample: {p.stderr.strip()}")
    for name in ("te11.xyb", "te11.gpb", "te11.plc", "data/te11_grid.npy"):
        check(os.path.exists(os.path.join(runs, name)), f"{name} written in the working folder")
    p = subprocess.run([batch, "te11.plc"], cwd=runs, capture_output=True, text=True)
    check(p.returncode == 0, f"qbem-batch te11.plc: {p.stderr.strip()}")
    if os.geteuid() != 0:  # root writes into a read-only folder regardless
        p = subprocess.run([batch, sample], cwd=runs, capture_output=True, text=True)
        check(p.returncode == 1 and "takes no new files" in p.stderr and "--output STEM" in p.stderr,
              f"a run into the samples folder says why it cannot: {p.stderr.strip()}")
    check(set(os.listdir(samples)) == SAMPLES, "the samples folder is as installed")

    # The uninstall takes every file the installs put in place.
    p = subprocess.run(["cmake", "--build", BUILD, "--target", "uninstall"], capture_output=True, text=True)
    check(p.returncode == 0, f"the uninstall target: {p.stderr.strip()}")
    check(not installed(prefix), f"the uninstall leaves {sorted(installed(prefix))}")
    if HAS == "viewer":
        check(not installed(os.path.join(work, "core")), "the uninstall takes the core's install too")

finish()
