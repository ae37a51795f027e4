#!/usr/bin/env python3
"""The site as scripts/serve sets it up behind lighttpd: the log, the trace file
and the rule files beside the program are refused in any case of their names
and with any path after them, while the chart's picture that the rules draw
there is served. Started by root, the server runs the programs as www-data,
never as root: the files they make are that user's.

  tests/cgi/served_files.py --programs build
"""

import argparse
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "install"))

from run import AFTER_NAME  # noqa: E402


def status(url):
    try:
        with urllib.request.urlopen(url, timeout=30) as answer:
            answer.read()
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", required=True)
    args = parser.parse_args()
    site = tempfile.mkdtemp(prefix="kserve-")
    started = subprocess.run([os.path.join(TOP, "scripts", "serve"), "--background", "--lifetime", "120",
                              "--site", site, "--examples", os.path.join(TOP, "examples"),
                              "--programs", os.path.abspath(args.programs)],
                             stdout=subprocess.PIPE, text=True, check=True)
    pid, port = started.stdout.split()
    base = "http://127.0.0.1:%s" % port
    try:
        # Requests that leave a log line, the earlier build's trace file and the chart.
        made = [status(base + "/cgi-bin/kestrelon?prog_name=nope.clp"),
                status(base + "/cgi-bin/kestrelon3?prog_name=hello.clp"),
                status(base + "/cgi-bin/kestrelon?prog_name=chart.clp")]
        cgi = os.path.join(site, "www", "cgi-bin")
        # Journal files as SQLite leaves them beside a database while it writes,
        # and a schema file as a site that copies the examples folder has it.
        for name in ("guestbook.db-journal", "guestbook.db-wal", "guestbook.db-shm", "guestbook.sql"):
            with open(os.path.join(cgi, name), "w") as f:
                f.write("a visitor's row being written\n")
        # A picture's temporary file, as a save that was killed leaves it.
        with open(os.path.join(cgi, ".chart.gif.Ab12Cd.tmp"), "w") as f:
            f.write("GIF89a part of a picture\n")
        for name in ("KESTRELON.LOG", "test.txt", "chart.gif", "hello.clp"):
            if not os.path.exists(os.path.join(cgi, name)):
                print("the site has no %s (requests gave %s)" % (name, made))
                return 1
        refused = ["KESTRELON.LOG", "kestrelon.log", "Kestrelon.Log", "KESTRELON%2ELOG", "test.txt", "TEST.TXT",
                   "hello.clp", "HELLO.CLP", "Hello.Clp", "tables.clp", "site.db", "SITE.DB",
                   "kestrelon.conf", "KESTRELON.CONF", "MAPI32.DLL", "mapi32.dll",
                   "kestrelon-sqlite.so", "KESTRELON-SQLITE.SO",
                   "guestbook.db-journal", "GUESTBOOK.DB-JOURNAL", "guestbook.db-wal", "guestbook.db-WAL",
                   "guestbook.db-shm", "Guestbook.Db-Shm", "guestbook.sql", "GUESTBOOK.SQL",
                   ".chart.gif.Ab12Cd.tmp", ".CHART.GIF.AB12CD.TMP"]
        failures = []
        if os.getuid() == 0:
            server_user = pwd.getpwnam("www-data").pw_uid
            for name in ("KESTRELON.LOG", "test.txt", "chart.gif"):
                owner = os.stat(os.path.join(cgi, name)).st_uid
                if owner != server_user:
                    failures.append("%s was made by uid %d, not by www-data" % (name, owner))
        for name in refused:
            for after in AFTER_NAME:
                got = status(base + "/cgi-bin/" + name + after)
                if got not in (403, 404):
                    failures.append("/cgi-bin/%s answered %d" % (name + after, got))
        got = status(base + "/cgi-bin/chart.gif")
        if got != 200:
            failures.append("/cgi-bin/chart.gif answered %d" % got)
        for failure in failures:
            print("FAIL " + failure)
        print("served_files: %d refused names asked, each with %d endings, %d failures"
              % (len(refused), len(AFTER_NAME), len(failures)))
        return 1 if failures else 0
    finally:
        os.killpg(int(pid), signal.SIGTERM)
        shutil.rmtree(site, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
