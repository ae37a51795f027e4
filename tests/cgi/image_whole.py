#!/usr/bin/env python3
"""A picture that a request saves again and again while a visitor reads it: every
read finds a whole GIF (the old picture or the new one), never an empty or a
cut file, and no file is left beside it. The temporary files seen beside it meanwhile
carry an ending that the web server configurations refuse to serve; those that
requests killed while they saved leave are removed by the next save.

  tests/cgi/image_whole.py --program build/kestrelon
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SAVES = 300
RULES = """(defrule draw
  =>
  (BeginImage 400 300 pic)
  (MakeColor pic 255 255 255)
  (MakeColor pic 200 30 30)
  (loop-for-count (?i 1 %d) do
    (DrawLine pic 0 (mod ?i 300) 399 (mod (* 7 ?i) 300) 1)
    (SaveImage "pic.gif" pic))
  (printout wclips "saved" crlf))
""" % SAVES


KILLS = 20
TEMPORARY = re.compile(r"^\.pic\.gif\.[A-Za-z0-9]{6}\.tmp$")
KNOWN = {"draw.clp", "pic.gif", "KESTRELON.LOG", "test.txt"}
ENV = {"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=draw.clp"}


def killed_saves(program, work):
    """Requests killed at some moment of their saves; then one that runs to its end.
    Gives the temporaries left after the kills and after the last request."""
    for _ in range(KILLS):
        running = subprocess.Popen([program], cwd=work, env=ENV, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0.02, 0.3))
        running.kill()
        running.wait()
    after_kills = sorted(set(os.listdir(work)) - KNOWN)
    subprocess.run([program], cwd=work, env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120)
    return after_kills, sorted(set(os.listdir(work)) - KNOWN)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kimage-")
    try:
        with open(os.path.join(work, "draw.clp"), "w") as f:
            f.write(RULES)
        picture = os.path.join(work, "pic.gif")
        bad = []
        reads = [0]
        done = threading.Event()

        seen = set()

        def read():
            while not done.is_set():
                seen.update(os.listdir(work))
                try:
                    with open(picture, "rb") as f:
                        data = f.read()
                except FileNotFoundError:
                    continue
                reads[0] += 1
                if not (data.startswith(b"GIF8") and data.endswith(b";")):
                    bad.append(len(data))

        reader = threading.Thread(target=read)
        reader.start()
        try:
            ran = subprocess.run([os.path.abspath(args.program)], cwd=work, env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=120)
        finally:
            done.set()
            reader.join()
        failures = []
        if b"saved" not in ran.stdout or b"Error" in ran.stdout:
            failures.append("the request gave %r" % ran.stdout[-300:])
        if bad:
            failures.append("%d of %d reads found no whole GIF (sizes %r)" % (len(bad), reads[0], sorted(set(bad))[:10]))
        left = sorted(set(os.listdir(work)) - KNOWN)
        if left:
            failures.append("files left beside the picture: %r" % left)
        temporaries = seen - KNOWN
        served = sorted(name for name in temporaries if not TEMPORARY.match(name))
        if served:
            failures.append("temporaries without the refused ending: %r" % served[:5])
        after_kills, after_save = killed_saves(os.path.abspath(args.program), work)
        if after_save:
            failures.append("the next save left %r (after %d kills: %r)" % (after_save, KILLS, after_kills))
        for failure in failures:
            print("FAIL " + failure)
        print("image_whole: %d reads during %d saves, %d temporaries seen; %d left by %d kills, %d after the "
              "next save" % (reads[0], SAVES, len(temporaries), len(after_kills), KILLS, len(after_save)))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
