#!/usr/bin/env python3
"""Pictures and fetched pages replaced whole under the faults the temporary file
beside them may meet: the old file stays as it was, byte for byte, unless a plain
open for writing would have written it, and nothing is left beside it.

  --part descriptors  one descriptor free at the save (the lowest limit under
                      which a save succeeds), with a file size limit that cuts
                      the new picture, and without one while a visitor reads the
                      picture during 30 saves
  --part full-disk    a file system without a free inode (a small tmpfs in a
                      mount namespace of the program's own): a picture and a
                      fetch's save file
  --part other-user   the program run as nobody, beside files of root's: one it
                      may not write, and one it may (written in place, root's
                      still)

The last two need the superuser; where they cannot be set up they are skipped
(status 77). The fetches run in the current build only (the earlier one has none).

  tests/cgi/whole_faults.py --program build/kestrelon --part descriptors
"""

import argparse
import os
import pwd
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gifimage import Drawing, decode  # noqa: E402
from peers import RawHttpServer, answer  # noqa: E402

SKIPPED = 77
SAVES = 30
SIZE_LIMIT = 100000  # bytes: far less than a noise picture, far more than the log
INODES = 16  # of the full file system: its root, the two fixtures, and those taken before the request
OLD_PAGE = b"OLD PAGE\n"
NEW_PAGE = b"<p>the new page</p>\n"


def noise(seed, width=640, height=640):
    """A GIF of random pixels in 256 colours: gd cannot make it much smaller than
    its pixels, so that a save writes it in many pieces."""
    chance = random.Random(seed)
    drawing = Drawing(width, height)
    for _ in range(256):
        drawing.color(chance.randrange(256), chance.randrange(256), chance.randrange(256))
    for y in range(height):
        for x in range(width):
            drawing.pixel(x, y, chance.randrange(256))
    return drawing.gif()


def save_rules(*targets, saves=1):
    """Rules that load new.gif and save it under each target, saves times over."""
    calls = " ".join('(SaveImage "%s" pic)' % target for target in targets)
    return ('(defrule r => (EditImage "new.gif" pic) (loop-for-count (?i 1 %d) do %s) '
            '(printout wclips "saved" crlf))\n' % (saves, calls))


def fetch_rules(base, *targets):
    """Rules that fetch /page into each target and print the results on one line."""
    calls = ' " " '.join('(GetWebPage "%s/page" "%s")' % (base, target) for target in targets)
    return '(defrule r => (printout wclips "results " (str-cat %s) crlf))\n' % calls


def write(path, content, mode=None):
    with open(path, "wb") as f:
        f.write(content)
    if mode is not None:
        os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(program, work, rules, command=None, descriptors=None, size_limit=None, timeout=120):
    """One request for the rules, the program started by command (its path appended),
    under the limits given; its page as text. A write past the size limit comes
    back cut, with the signal of the limit ignored, as a full disk cuts it."""
    write(os.path.join(work, "r.clp"), rules.encode(), 0o644)

    def limited():
        if size_limit:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (size_limit, size_limit))
        if descriptors:
            resource.setrlimit(resource.RLIMIT_NOFILE, (descriptors, descriptors))
    done = subprocess.run((command or []) + [program], cwd=work,
                          env={"REQUEST_METHOD": "GET", "QUERY_STRING": "prog_name=r.clp"},
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          preexec_fn=limited if size_limit or descriptors else None, timeout=timeout)
    return done.stdout.decode("latin-1")


def left_beside(folder, known):
    return sorted(set(os.listdir(folder)) - set(known))


def fewest_descriptors(program, work, old):
    """The lowest descriptor limit under which a request's save succeeds: the save
    then has exactly one descriptor free (how many come before it differs between
    builds, a sanitizer opens some of its own)."""
    for descriptors in range(4, 64):
        write(os.path.join(work, "pic.gif"), old)
        page = run(program, work, save_rules("pic.gif"), descriptors=descriptors)
        if "saved" in page and "Error" not in page:
            return descriptors
    raise RuntimeError("no descriptor limit below 64 lets the request save its picture")


def descriptors_part(program, work):
    old, new = noise(1), noise(2)
    write(os.path.join(work, "new.gif"), new)
    known = {"r.clp", "new.gif", "pic.gif", "KESTRELON.LOG", "test.txt"}
    picture = os.path.join(work, "pic.gif")
    descriptors = fewest_descriptors(program, work, old)
    failures = []

    write(picture, old)
    page = run(program, work, save_rules("pic.gif"), descriptors=descriptors, size_limit=SIZE_LIMIT)
    if "Error: SaveImage could not write the file pic.gif.\n" not in page:
        failures.append("with a size limit the page gave %r" % page[-200:])
    kept = read(picture)
    if kept != old:
        failures.append("with a size limit the old picture of %d bytes became %d bytes%s"
                        % (len(old), len(kept), "" if kept.endswith(b";") else ", a cut GIF"))
    if left_beside(work, known):
        failures.append("with a size limit left %r" % left_beside(work, known))

    write(picture, old)
    reads, cut, done = [0], [], threading.Event()

    def poll():
        while not done.is_set():
            data = read(picture)
            reads[0] += 1
            if not (data.startswith(b"GIF8") and data.endswith(b";")):
                cut.append(len(data))
    readers = [threading.Thread(target=poll) for _ in range(2)]
    for reader in readers:
        reader.start()
    try:
        page = run(program, work, save_rules("pic.gif", saves=SAVES), descriptors=descriptors)
    finally:
        done.set()
        for reader in readers:
            reader.join()
    if "saved" not in page or "Error" in page:
        failures.append("the %d saves gave %r" % (SAVES, page[-200:]))
    if decode(read(picture)) != decode(new):
        failures.append("after the %d saves the file holds no whole new picture" % SAVES)
    if cut:
        failures.append("%d of %d reads during the saves found no whole GIF (sizes %r)"
                        % (len(cut), reads[0], sorted(set(cut))[:5]))
    if left_beside(work, known):
        failures.append("the saves left %r" % left_beside(work, known))
    print("descriptors: limit %d; old picture %d bytes; %d reads during %d saves, %d cut"
          % (descriptors, len(old), reads[0], SAVES, len(cut)))
    return failures


def mount_namespace(folder):
    """The command before the program's path that runs it in a mount namespace of
    its own where folder is an empty tmpfs of INODES inodes (one is its root);
    the fixtures of folder + ".in" are copied in, every inode left is taken, and
    after the program the tmpfs is listed and copied to folder + ".out"."""
    script = ('mount -t tmpfs -o size=1m,nr_inodes=%d kestrelon-full "$1" || exit 1\n'
              'cp -p "$1.in"/* "$1"/ || exit 1\n'
              'i=0; while (: > "$1/fill$i") 2>/dev/null; do i=$((i + 1)); done\n'
              '"$2"; status=$?\n'
              'rm "$1"/fill*; ls -A "$1" > "$1.listing"; cp -p "$1"/* "$1.out"/\n'
              'exit $status\n' % INODES)
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", folder]


def full_disk_part(program, work, fetches):
    full = os.path.join(work, "full")
    for folder in (full, full + ".in", full + ".out"):
        os.mkdir(folder)
    probe = ["unshare", "--mount", "--propagation", "private", "mount", "-t", "tmpfs", "kestrelon-full", full]
    if subprocess.run(probe, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        return None
    old = noise(1, 40, 40)
    write(os.path.join(work, "new.gif"), noise(2, 40, 40))
    write(os.path.join(full + ".in", "pic.gif"), old)
    write(os.path.join(full + ".in", "a.txt"), OLD_PAGE)
    failures = []
    target = os.path.join(full, "pic.gif")
    page = run(program, work, save_rules(target), command=mount_namespace(full))
    if "Error: SaveImage could not create the file %s.\n" % target not in page:
        failures.append("the picture's page gave %r" % page[-200:])
    if read(os.path.join(full + ".out", "pic.gif")) != old:
        failures.append("the old picture was not kept byte for byte")
    if fetches:
        http = RawHttpServer()
        http.answers["/page"] = answer("HTTP/1.1 200 OK", [], NEW_PAGE)
        target = os.path.join(full, "a.txt")
        if os.path.exists(os.path.join(work, "KESTRELON.LOG")):
            os.remove(os.path.join(work, "KESTRELON.LOG"))
        page = run(program, work, fetch_rules(http.base, target), command=mount_namespace(full))
        if "results 91\n" not in page or "(Error Opening Savefile %s)" % target not in read(
                os.path.join(work, "KESTRELON.LOG")).decode("latin-1"):
            failures.append("the fetch's page gave %r" % page[-200:])
        if read(os.path.join(full + ".out", "a.txt")) != OLD_PAGE:
            failures.append("the save file holds %r, not the old page" % read(os.path.join(full + ".out", "a.txt")))
    listing = read(full + ".listing").decode().split()
    if sorted(listing) != ["a.txt", "pic.gif"]:
        failures.append("the full file system holds %r" % listing)
    return failures


def other_user_part(program, work, fetches):
    """Root's files in a folder anyone may write, the program run as nobody."""
    try:
        nobody = pwd.getpwnam("nobody")
    except KeyError:
        return None
    os.chmod(work, 0o777)
    command = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"]
    old, new = noise(1, 40, 40), noise(2, 40, 40)
    write(os.path.join(work, "new.gif"), new, 0o644)
    failures = []
    write(os.path.join(work, "locked.gif"), old, 0o444)
    write(os.path.join(work, "open.gif"), old, 0o666)
    inode = os.stat(os.path.join(work, "open.gif")).st_ino
    page = run(program, work, save_rules("locked.gif", "open.gif"), command=command)
    if page != "Content-Type: text/html\nError: SaveImage could not create the file locked.gif.\nsaved\n" \
               "\n</BODY>\n</HTML>\n":
        failures.append("the pictures' page gave %r" % page)
    if read(os.path.join(work, "locked.gif")) != old:
        failures.append("the picture nobody may not write was written")
    written = os.stat(os.path.join(work, "open.gif"))
    if decode(read(os.path.join(work, "open.gif"))) != decode(new):
        failures.append("the picture nobody may write holds no new picture")
    if (written.st_uid, written.st_ino) != (0, inode):
        failures.append("the picture nobody may write became the file of uid %d (a new file: %s)"
                        % (written.st_uid, written.st_ino != inode))
    files = ["r.clp", "new.gif", "locked.gif", "open.gif", "KESTRELON.LOG", "test.txt"]
    if fetches:
        http = RawHttpServer()
        http.answers["/page"] = answer("HTTP/1.1 200 OK", [], NEW_PAGE)
        write(os.path.join(work, "locked.txt"), OLD_PAGE, 0o444)
        write(os.path.join(work, "open.txt"), OLD_PAGE, 0o666)
        page = run(program, work, fetch_rules(http.base, "locked.txt", "open.txt"), command=command)
        if "results 91 0\n" not in page or "(Error Opening Savefile locked.txt)" not in read(
                os.path.join(work, "KESTRELON.LOG")).decode("latin-1"):
            failures.append("the fetches' page gave %r" % page[-200:])
        if read(os.path.join(work, "locked.txt")) != OLD_PAGE:
            failures.append("the save file nobody may not write holds %r" % read(os.path.join(work, "locked.txt")))
        if read(os.path.join(work, "open.txt")) != NEW_PAGE or os.stat(os.path.join(work, "open.txt")).st_uid != 0:
            failures.append("the save file nobody may write holds %r, uid %d" % (
                read(os.path.join(work, "open.txt")), os.stat(os.path.join(work, "open.txt")).st_uid))
        files += ["locked.txt", "open.txt"]
    if left_beside(work, files):
        failures.append("left %r" % left_beside(work, files))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--part", required=True, choices=("descriptors", "full-disk", "other-user"))
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    fetches = not os.path.basename(program).endswith("3")
    if args.part != "descriptors" and os.geteuid() != 0:
        print("SKIP %s: needs the superuser" % args.part)
        return SKIPPED
    work = tempfile.mkdtemp(prefix="kwhole-")
    try:
        if args.part == "descriptors":
            failures = descriptors_part(program, work)
        elif args.part == "full-disk":
            failures = full_disk_part(program, work, fetches)
        else:
            failures = other_user_part(program, work, fetches)
        if failures is None:
            print("SKIP %s: cannot be set up here" % args.part)
            return SKIPPED
        for failure in failures:
            print("FAIL " + failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
