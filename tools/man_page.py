#!/usr/bin/env python3
"""Writes a program's man page from what its --help prints, so the page and --help come from one
option table. The help is read as the programs write it: a "usage:" line (and lines indented
under it), paragraphs of prose, then "options:" and one "  --name ARG  help" line per option
(deeper-indented lines continue the one before).

usage: man_page.py PROGRAM NAME SUMMARY VERSION OUT
"""
import subprocess
import sys

program, name, summary, version, out = sys.argv[1:6]
p = subprocess.run([program, "--help"], capture_output=True, text=True,
                   env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"})
text = p.stdout or p.stderr
if p.returncode != 0 or not text.startswith("usage:"):
    sys.exit(f"{program} --help did not print its usage: {text[:200]!r}")


def roff(line):
    """Text as roff reads it literally: backslashes escaped, no line taken for a request, and
    hyphens kept as hyphens (so options can be searched and copied)."""
    line = line.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + line if line.startswith((".", "'")) else line


lines = text.rstrip("\n").split("\n")
usage = [lines[0][len("usage:"):].strip()]
k = 1
while k < len(lines) and lines[k].startswith("    "):
    usage.append(lines[k].strip())
    k += 1
paragraphs, options = [[]], []
in_options = False
for line in lines[k:]:
    if line.strip() == "options:":
        in_options = True
    elif in_options and line.startswith("  ") and line.lstrip().startswith("-"):
        head, _, help_text = line.strip().partition("  ")
        options.append([head.strip(), help_text.strip()])
    elif in_options and line.startswith("   ") and options:
        options[-1][1] += " " + line.strip()
    elif not line.strip():
        paragraphs.append([])
    else:
        paragraphs[-1].append(line.strip())

page = [f'.TH {name.upper()} 1 "" "{name} {version}" "Quenby EM"',
        ".SH NAME", f"{name} \\- {roff(summary)}",
        ".SH SYNOPSIS", ".nf", *[roff(u) for u in usage], ".fi",
        ".SH DESCRIPTION"]
for paragraph in paragraphs:
    if paragraph:
        page += [".PP", *[roff(line) for line in paragraph]]
if options:
    page.append(".SH OPTIONS")
    for head, help_text in options:
        option, _, argument = head.partition(" ")
        page += [".TP", f"\\fB{roff(option)}\\fR" + (f" \\fI{roff(argument.strip())}\\fR" if argument else ""),
                 roff(help_text)]
page += [".SH SEE ALSO", ", ".join(f"\\fB{other}\\fR(1)" for other in ("qbem", "qbem-batch", "qbem-genfield")
                                    if other != name)]
with open(out, "w") as f:
    f.write("\n".join(page) + "\n")
