#!/usr/bin/env python3
"""Runs one browser test: serves a folder through lighttpd, runs the test script
against it with node, stops the server. A mail server on loopback is started
for the site as well (scripts/serve --mail); the test script gets the address
of the site and the Maildir that the site's mail is delivered into.

  tests/browser/run.py --programs build --examples examples --script hello.test.js
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", required=True)
    parser.add_argument("--examples", default=os.path.join(TOP, "examples"))
    parser.add_argument("--script", required=True)
    args = parser.parse_args()
    site = tempfile.mkdtemp(prefix="kbrowser-")
    started = subprocess.run([os.path.join(TOP, "scripts", "serve"), "--background", "--site", site,
                              "--examples", args.examples, "--programs", args.programs, "--mail"],
                             stdout=subprocess.PIPE, text=True, check=True)
    pid, port, mail = started.stdout.split()
    try:
        done = subprocess.run(["node", os.path.join(HERE, args.script), "http://127.0.0.1:%s" % port,
                               os.path.join(site, "Maildir")], cwd=HERE, timeout=120)
        return done.returncode
    finally:
        os.killpg(int(pid), signal.SIGTERM)
        os.kill(int(mail), signal.SIGTERM)
        shutil.rmtree(site, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
