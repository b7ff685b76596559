#!/usr/bin/env python3
"""The install as a user gets it: `cmake --install` into a fresh prefix ships the samples by name
(never what a run left beside them) in a read-only folder, qbem-genfield, the desktop entry that
opens both kinds of file and the MIME types it names; the first steps of the README then run
from the installed copy, writing into the working folder.

usage: install_test.py BUILD_DIR SOURCE_DIR
"""
import os
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

BUILD, SOURCE = sys.argv[1], sys.argv[2]
SAMPLES = {"te11.ex", "te11.ey", "te21.hz", "tm01.ez", "te11.plc"}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


with tempfile.TemporaryDirectory(prefix="qbem-install-") as work:
    prefix = os.path.join(work, "prefix")
    p = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
    check(p.returncode == 0, f"cmake --install: {p.stderr.strip()}")
    samples = os.path.join(prefix, "share", "qbem", "samples")
    check(set(os.listdir(samples)) == SAMPLES, f"installed samples {sorted(os.listdir(samples))}")
    check(not os.stat(samples).st_mode & (stat.S_IWUSR | stat.S_IWGRP | stat.S_IWOTH), "the samples folder is read-only")
    for tool in ("qbem", "qbem-batch", "qbem-genfield"):
        check(os.access(os.path.join(prefix, "bin", tool), os.X_OK), f"bin/{tool} is installed")
    with open(os.path.join(prefix, "share", "applications", "qbem.desktop")) as f:
        desktop = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(desktop.get("Exec") == "qbem %f", f"Exec={desktop.get('Exec')}")
    mime = ET.parse(os.path.join(prefix, "share", "mime", "packages", "qbem.xml")).getroot()
    ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
    types = {t.get("type"): {g.get("pattern") for g in t.iter(ns + "glob")} for t in mime.iter(ns + "mime-type")}
    check(set(desktop.get("MimeType", "").strip(";").split(";")) == set(types), f"MimeType names {sorted(types)}")
    check(set().union(*types.values()) == {"*.plc", "*.ex", "*.ey", "*.ez", "*.hx", "*.hy", "*.hz"},
          f"globs {types}")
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

print(f"{'FAIL' if failures else 'PASS'}: {len(failures)} failures")
sys.exit(1 if failures else 0)
