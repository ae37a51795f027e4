#!/usr/bin/env python3
"""The demo's server as `make demo` starts it (scripts/serve in the foreground
with the mail server, scripts/demo's arguments, the site in a scratch folder),
stopped each way a user or a system stops a program: Ctrl-C, a kill, the
terminal closed. Each leaves nothing behind: no lighttpd, no mail server, no
site folder made under /var/tmp (started by root, the site folder is put where
www-data cannot enter, so that the demo makes one there). While it runs, the
settings file it writes is readable by the server's user only: 0640, and as
root, root's in the group www-data.

  tests/cgi/demo_serve.py --programs build
"""

import argparse
import grp
import os
import pwd
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Bounds of the waits, generous for a loaded machine: the demo's start (the
# site built, the mail server and lighttpd started) and its end.
START_SECONDS = 90
STOP_SECONDS = 60

# Each row: how the demo is stopped, the signal, and whether it reaches the
# demo's whole process group (as the terminal sends Ctrl-C and, once closed,
# its hang-up) or the script alone (kill PID, timeout).
STOPS = [
    ("Ctrl-C", signal.SIGINT, True),
    ("kill", signal.SIGTERM, False),
    ("kill of the process group", signal.SIGTERM, True),
    ("the terminal closed", signal.SIGHUP, True),
    ("a hang-up to the script alone", signal.SIGHUP, False),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            answer.read()
            return answer.status == 200
    except (urllib.error.URLError, OSError):
        return False


def processes_naming(text):
    """The ids of the processes whose command line holds the text."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(os.path.join("/proc", entry, "cmdline"), "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if text in command:
            found.append(int(entry))
    return found


def settings_file_faults(cgi):
    path = os.path.join(cgi, "kestrelon.conf")
    try:
        status = os.stat(path)
    except OSError as error:
        return ["the demo wrote no settings file: %s" % error]
    faults = []
    if stat.S_IMODE(status.st_mode) != 0o640:
        faults.append("kestrelon.conf is mode %04o, not 0640" % stat.S_IMODE(status.st_mode))
    if os.getuid() == 0:
        group = pwd.getpwnam("www-data").pw_gid
        if (status.st_uid, status.st_gid) != (0, group):
            faults.append("kestrelon.conf is %s:%s, not root:%s" % (
                pwd.getpwuid(status.st_uid).pw_name, grp.getgrgid(status.st_gid).gr_name,
                grp.getgrgid(group).gr_name))
    return faults


def said_moved(said):
    """The folder under /var/tmp that the demo says it serves the site from, or None."""
    with open(said) as f:
        moved = re.search(r"the site is served from (/var/tmp/kestrelon-site-[^\s/]+)", f.read())
    return moved and moved.group(1)


def stop_faults(programs, top, number, to_group):
    """What one run of the demo, stopped by the signal number, gets wrong."""
    # Root's checkout is where www-data cannot enter: a folder only root may.
    closed = os.path.join(top, "closed")
    os.makedirs(closed)
    os.chmod(closed, 0o700)
    site = os.path.join(closed, "demo-run")
    port = free_port()
    said = os.path.join(top, "said.txt")
    with open(said, "w") as output:
        demo = subprocess.Popen([os.path.join(TOP, "scripts", "serve"), "--port", str(port),
                                 "--examples", os.path.join(TOP, "examples"), "--programs", programs,
                                 "--site", site, "--mail"],
                                cwd=TOP, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                start_new_session=True)
    try:
        deadline = time.time() + START_SECONDS
        while not answers("http://127.0.0.1:%d/cgi-bin/kestrelon?prog_name=hello.clp" % port):
            if demo.poll() is not None or time.time() > deadline:
                with open(said) as f:
                    return ["the demo did not answer (status %s): %s" % (demo.poll(), f.read())]
            time.sleep(0.2)
        faults = []
        moved = said_moved(said)
        if os.getuid() == 0 and not moved:
            faults.append("started by root, the demo did not move the site out of the closed folder")
        served = os.path.join(moved, "demo-run") if moved else site
        faults += settings_file_faults(os.path.join(served, "www", "cgi-bin"))
        running = processes_naming(served)
        if len(running) < 2:
            faults.append("lighttpd and the mail server were not both found running: %s" % running)

        if to_group:
            os.killpg(demo.pid, number)
        else:
            demo.send_signal(number)
        try:
            status = demo.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            return faults + ["the demo did not end within %d s" % STOP_SECONDS]
        if status != 0:
            faults.append("the demo ended with status %d, not 0" % status)
        # The mail server is not the demo's child: it ends a moment after the demo.
        deadline = time.time() + STOP_SECONDS
        while processes_naming(served) and time.time() < deadline:
            time.sleep(0.2)
        for pid in processes_naming(served):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    faults.append("left running: %s" % f.read().replace(b"\0", b" ").decode().strip())
            except OSError:
                pass
        if moved and os.path.exists(moved):
            faults.append("left behind: %s" % moved)
        return faults
    finally:
        # Whatever this run left is ended and removed here, so that the next
        # run, and the machine, start clean.
        if demo.poll() is None:
            demo.kill()
            demo.wait()
        moved = said_moved(said)
        for pid in processes_naming(site) + (processes_naming(moved) if moved else []):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if moved:
            shutil.rmtree(moved, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", required=True)
    args = parser.parse_args()
    programs = os.path.abspath(args.programs)
    scratch = tempfile.mkdtemp(prefix="kdemo-")
    failures = 0
    try:
        for how, number, to_group in STOPS:
            top = os.path.join(scratch, how.replace(" ", "-"))
            for fault in stop_faults(programs, top, number, to_group):
                print("FAIL %s: %s" % (how, fault))
                failures += 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("demo_serve: %d ways of stopping, %d failures" % (len(STOPS), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
