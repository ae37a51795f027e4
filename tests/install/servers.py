#!/usr/bin/env python3
"""The README's files for Apache (mod_cgid) and nginx (with fcgiwrap), put into
copies of Debian's own configuration of each server by the README's commands
(tests/install/debian.py), each serving the examples from a scratch
installation of the build set up with the README's deploy commands, the
programs run as www-data when the test runs as root: what tests/install/run.py
checks through lighttpd (check_site, a visitor's Log: header and the site's
own log), through each of these.

  tests/install/servers.py --build build
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import debian  # noqa: E402
from run import (SECRET_SETTING, Checks, check_site, check_site_log, check_visitor_log, follow_readme,  # noqa: E402
                 install, serve, site_root)


def apache(scratch, port):
    commands, env = debian.apache(scratch, port)
    return commands, env, [], [], os.path.join(scratch, "etc", "apache2")


def nginx(scratch, port):
    commands, wrappers, socket = debian.nginx(scratch, port)
    return commands, None, wrappers, [socket], os.path.join(scratch, "etc", "nginx")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    checks = Checks()
    for server, configure in (("apache", apache), ("nginx", nginx)):
        scratch = tempfile.mkdtemp(prefix="k%s-" % server)
        running = []
        try:
            cgi = follow_readme(install(os.path.abspath(args.build), scratch), site_root(scratch), SECRET_SETTING)
            port = serve.free_port()
            commands, env, running, sockets, etc = configure(scratch, port)
            if not all(debian.wait_for_socket(path) for path in sockets):
                checks.expect(False, "%s: fcgiwrap did not start as the README says" % server)
                continue
            base = "http://127.0.0.1:%d" % port
            # As the README's files stand, then with the site's own log named in them.
            for phase, check in (("as shipped", None), ("with the site's log", check_site_log)):
                if check:
                    debian.name_site_log(etc)
                started, up = debian.start(commands, port, env)
                running += started
                if not up:
                    checks.expect(False, "%s did not start %s: %s" % (server, phase, debian.server_logs(scratch)))
                    break
                if check:
                    check(checks, server, base, cgi)
                else:
                    check_site(checks, server, base, cgi)
                    check_visitor_log(checks, server, base, cgi)
                debian.stop(started)
        finally:
            debian.stop(running)
            shutil.rmtree(scratch, ignore_errors=True)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
