#!/usr/bin/env python3
"""The trace switch through lighttpd, set the way the README tells a site to:
the interpreter script and the cgi.assign line are taken from the README itself
and served by a private lighttpd. A hello request then leaves trace lines in the
log; lighttpd's setenv.add-environment alone (which hands the program TESTING)
leaves none.

  tests/cgi/testing_switch.py --program build/kestrelon
"""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT_PATH = "/usr/local/bin/kestrelon-testing"
TRACE = "LISTNAME IS"


def readme_lighttpd_lines():
    """The interpreter script and the cgi.assign line of the README's lighttpd
    item on the trace switch."""
    with open(os.path.join(TOP, "README.md")) as f:
        text = f.read()
    item = re.search(r"^- lighttpd: `setenv\.add-environment`.*?(?=^- )", text, re.M | re.S)
    if not item:
        sys.exit("the README has no lighttpd item on the trace switch")
    item = item.group(0)
    script = re.search(r"^( +)#!/bin/sh\n(?:\1.*\n)+", item, re.M)
    assign = re.search(r"`(cgi\.assign = [^`]*)`", item)
    if not script or SCRIPT_PATH not in item or not assign:
        sys.exit("the README's lighttpd item gives no interpreter script and cgi.assign line")
    indent = len(script.group(1))
    return "".join(line[indent:] + "\n" for line in script.group(0).splitlines()), assign.group(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve_once(work, site, program, lines):
    """Serves site with the configuration lines added, asks the hello rules of
    program once and gives the log the request left."""
    log = os.path.join(site, "KESTRELON.LOG")
    if os.path.exists(log):
        os.remove(log)
    port = free_port()
    conf = os.path.join(work, "lighttpd.conf")
    with open(conf, "w") as f:
        f.write('server.modules += ("mod_alias", "mod_cgi", "mod_setenv")\n'
                'server.document-root = "%s"\nserver.bind = "127.0.0.1"\nserver.port = %d\n'
                'server.errorlog = "%s"\nalias.url += ("/cgi-bin/" => "%s/")\n%s\n'
                % (work, port, os.path.join(work, "error.log"), site, lines))
    server = subprocess.Popen(["timeout", "60", "lighttpd", "-D", "-f", conf],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        url = "http://127.0.0.1:%d/cgi-bin/%s?prog_name=hello.clp" % (port, program)
        for _ in range(100):
            try:
                with urllib.request.urlopen(url, timeout=30) as answer:
                    page = answer.read().decode("latin-1")
                break
            except urllib.error.HTTPError as error:
                sys.exit("lighttpd answered %d:\n%s" % (error.code, open(os.path.join(work, "error.log")).read()))
            except OSError:
                time.sleep(0.1)
        else:
            sys.exit("lighttpd did not start")
    finally:
        server.terminate()
        server.wait()
    if "Hello" not in page:
        sys.exit("the hello request gave no hello page:\n" + page)
    with open(log, errors="replace") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    program = os.path.basename(args.program)
    script, assign = readme_lighttpd_lines()
    failures = []
    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, "cgi-bin")
        os.mkdir(site)
        shutil.copy2(args.program, site)
        with open(os.path.join(site, "hello.clp"), "w") as f:
            f.write('(defrule hello => (Title "Hello") (Print "Hello"))\n')
        interpreter = os.path.join(work, "kestrelon-testing")
        with open(interpreter, "w") as f:
            f.write(script)
        os.chmod(interpreter, 0o755)

        traced = serve_once(work, site, program, assign.replace(SCRIPT_PATH, interpreter))
        if TRACE not in traced:
            failures.append("through the README's interpreter script the log has no trace line:\n" + traced)
        untraced = serve_once(work, site, program,
                              'cgi.assign = ("%s" => "")\nsetenv.add-environment = ("Testing" => "1")' % program)
        if TRACE in untraced:
            failures.append("setenv.add-environment alone switched the trace on:\n" + untraced)
    for failure in failures:
        print("FAIL " + failure)
    print("testing_switch %s: %d failures" % (program, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
