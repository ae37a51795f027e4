#!/usr/bin/env python3
"""Runs a command against a private PostgreSQL server, reached through ODBC.

    postgres.py -- COMMAND ARGS...

Makes a cluster in a temporary folder (as the postgres user when run as root),
starts its server with a Unix socket in that folder and no TCP port, loads the
fixture schema, writes private odbc.ini and odbcinst.ini files whose data
source "fixture" names that server, and runs the command with ODBCINI,
ODBCSYSINI and KESTRELON_ODBC_SOURCE=postgres in its environment. The server is
stopped and the folder removed on every way out; should this script itself be
killed, the server gets a signal from the kernel and stops too.
"""

import ctypes
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "schema.sql")
USER = "kestrelon"
PR_SET_PDEATHSIG = 1


def find_binary(name):
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/" + name))
    if found:
        return found[-1]
    path = shutil.which(name)
    if not path:
        sys.exit("no PostgreSQL program %s" % name)
    return path


def find_driver():
    for pattern in ("/usr/lib/*/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so", "/usr/local/lib/psqlodbca.so"):
        found = glob.glob(pattern)
        if found:
            return found[0]
    sys.exit("no PostgreSQL ODBC driver (odbc-postgresql)")


def as_owner(account):
    """The child's set-up: become the cluster's owner, and die with this script."""
    libc = ctypes.CDLL(None, use_errno=True)

    def setup():
        if account is not None:
            os.setgid(account.pw_gid)
            os.setuid(account.pw_uid)
        # Set after the change of user, which would clear it.
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGINT)
    return setup


def start(folder, account):
    data = os.path.join(folder, "data")
    subprocess.run([find_binary("initdb"), "-D", data, "-A", "trust", "-U", USER, "-E", "UTF8",
                    "--locale=C", "--no-sync"], check=True, stdout=subprocess.DEVNULL,
                   preexec_fn=as_owner(account))
    server = subprocess.Popen([find_binary("postgres"), "-D", data, "-k", folder, "-c", "listen_addresses=",
                               "-c", "fsync=off", "-c", "logging_collector=off"],
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "server.log"), "w"),
                              preexec_fn=as_owner(account))
    socket = os.path.join(folder, ".s.PGSQL.5432")
    for _ in range(300):
        if server.poll() is not None:
            raise RuntimeError("the PostgreSQL server ended at start:\n" + open(os.path.join(folder, "server.log")).read())
        if os.path.exists(socket) and subprocess.run([find_binary("pg_isready"), "-q", "-h", folder, "-U", USER],
                                                     stdout=subprocess.DEVNULL).returncode == 0:
            return server
        time.sleep(0.1)
    raise RuntimeError("the PostgreSQL server did not start")


def stop(server):
    if server.poll() is None:
        server.send_signal(signal.SIGINT)
        try:
            server.wait(timeout=20)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def write_odbc_files(folder):
    with open(os.path.join(folder, "odbcinst.ini"), "w") as f:
        f.write("[PostgreSQL]\nDriver = %s\n" % find_driver())
    with open(os.path.join(folder, "odbc.ini"), "w") as f:
        f.write("[fixture]\nDriver = PostgreSQL\nServername = %s\nPort = 5432\nDatabase = postgres\n"
                "Username = %s\n" % (folder, USER))


def main():
    if len(sys.argv) < 3 or sys.argv[1] != "--":
        sys.exit(__doc__)
    account = pwd.getpwnam("postgres") if os.getuid() == 0 else None
    folder = tempfile.mkdtemp(prefix="kpg-")
    server = None
    try:
        if account is not None:
            os.chown(folder, account.pw_uid, account.pw_gid)
        server = start(folder, account)
        subprocess.run(["psql", "-q", "-X", "-v", "ON_ERROR_STOP=1", "-h", folder, "-U", USER, "-d", "postgres",
                        "-f", SCHEMA], check=True, stdout=subprocess.DEVNULL)
        write_odbc_files(folder)
        env = dict(os.environ, ODBCINI=os.path.join(folder, "odbc.ini"), ODBCSYSINI=folder,
                   KESTRELON_ODBC_SOURCE="postgres")
        return subprocess.run(sys.argv[2:], env=env).returncode
    finally:
        if server is not None:
            stop(server)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
