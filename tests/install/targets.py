#!/usr/bin/env python3
"""`make install` builds what CMakeLists.txt installs and nothing else: the
programs and the modules, not the test programs, so that an installation needs
neither their build time nor their dependencies.

  tests/install/targets.py
"""

import os
import re
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def installed_targets():
    """The targets of the install(TARGETS ...) rules of CMakeLists.txt."""
    with open(os.path.join(TOP, "CMakeLists.txt")) as f:
        text = f.read()
    targets = set()
    for rule in re.findall(r"^install\(TARGETS\s+([^)]*)\)", text, re.M):
        targets.update(re.split(r"\s+", rule.split(" RUNTIME")[0].split(" LIBRARY")[0].strip()))
    return targets


def main():
    commands = subprocess.run(["make", "-n", "-C", TOP, "install", "PREFIX=/nowhere"], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, check=True).stdout.splitlines()
    builds = [line for line in commands if re.search(r"\bcmake --build\b", line)]
    failures = []
    if len(builds) != 1:
        failures.append("make install runs %d builds: %r" % (len(builds), builds))
    else:
        named = re.search(r"--target((?:\s+[\w-]+)+)", builds[0])
        got = set(named.group(1).split()) if named else set()
        if got != installed_targets():
            failures.append("make install builds %s, CMakeLists.txt installs %s: %r"
                            % (sorted(got) or "every target", sorted(installed_targets()), builds[0]))
    if not any(re.search(r"\bcmake --install build\b", line) for line in commands):
        failures.append("make install does not install: %r" % commands)
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
