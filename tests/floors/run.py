#!/usr/bin/env python3
"""Checks that every folder includes only the floors below it.

    run.py SOURCE_TOP

From the ground up: platform/ includes no folder of the program; base/ includes
only platform/; a subsystem (page, image, data, net, html, mail) includes base/
(but not the headers of base/ that only the request host calls), platform/ and
another subsystem only through its face header (data/data.h); host/ on top
includes anything. Each bad include is printed with its place, and
the exit status is 1 when there is one.

The check is first run on planted trees, one bad include each, which it must
catch, so that a check that has stopped seeing anything cannot pass.
"""

import os
import re
import sys
import tempfile

SUBSYSTEMS = ("page", "image", "data", "net", "html", "mail")
PROGRAM_FOLDERS = ("base", "host") + SUBSYSTEMS
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# The headers of base/ that only host/ (and base/ itself) may include.
HOST_ONLY = ("base/report.h",)


def refusal(folder, included):
    """Why a file of the folder may not include the path, or None when it may."""
    target = included.split("/")[0] if "/" in included else None
    if target is None or target not in PROGRAM_FOLDERS + ("platform",):
        return None
    if folder == "platform":
        return None if target == "platform" else "platform/ includes no folder of the program"
    if folder == "base":
        return None if target in ("base", "platform") else "base/ includes only platform/"
    if folder in SUBSYSTEMS:
        if target == "host":
            return "a subsystem never includes host/"
        if included in HOST_ONLY:
            return "%s is for host/ only" % included
        if target in SUBSYSTEMS and target != folder and included != "%s/%s.h" % (target, target):
            return "another subsystem only through its face header %s/%s.h" % (target, target)
    return None


def bad_includes(top):
    found = []
    for folder in PROGRAM_FOLDERS + ("platform",):
        for root, _, names in os.walk(os.path.join(top, folder)):
            for name in sorted(names):
                if not name.endswith((".c", ".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="latin-1") as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    why = refusal(folder, match.group(1))
                    if why:
                        line = text.count("\n", 0, match.start()) + 1
                        found.append("%s:%d: #include \"%s\": %s" % (os.path.relpath(path, top), line,
                                                                    match.group(1), why))
    return found


# One bad include each, in the file given, and one include that is fine.
PLANTED = [
    ("base/args.cpp", "host/driver.h", True),
    ("base/args.cpp", "page/page.h", True),
    ("platform/dao/dao.cpp", "base/base.h", True),
    ("data/sql.cpp", "host/request.h", True),
    ("data/sql.cpp", "page/state.h", True),
    ("data/sql.cpp", "page/page.h", False),
    ("data/sql.cpp", "base/report.h", True),
    ("page/text.cpp", "base/report.h", True),
    ("base/facttext.cpp", "base/report.h", False),
    ("host/driver.cpp", "base/report.h", False),
    ("host/driver.cpp", "page/state.h", False),
]


def planted_cases_caught():
    ok = True
    for path, included, bad in PLANTED:
        with tempfile.TemporaryDirectory() as top:
            os.makedirs(os.path.join(top, os.path.dirname(path)))
            with open(os.path.join(top, path), "w") as source:
                source.write('#include <string>\n#include "%s"\n' % included)
            if bool(bad_includes(top)) != bad:
                print("planted %r in %s: %s" % (included, path, "not caught" if bad else "refused"))
                ok = False
    return ok


def main():
    if not planted_cases_caught():
        return 1
    found = bad_includes(sys.argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
