#!/usr/bin/env python3
"""The README's Apache (mod_cgid) and nginx (with fcgiwrap) lines, as they stand
there, each serving the examples from a scratch installation of the build set
up with the README's deploy commands, the programs run as www-data when the
test runs as root: what tests/install/run.py checks through lighttpd
(check_site), through each of these.

  tests/install/servers.py --build build
"""

import argparse
import os
import shutil
import signal
import socket as socketlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from run import (SECRET_SETTING, Checks, as_root, check_site, follow_readme, install, readme_block,  # noqa: E402
                 serve, server_account)

MODULES = "/usr/lib/apache2/modules"


def site(scratch, build):
    """The programs installed and the site set up as the README says."""
    www = os.path.join(scratch, "www")
    return follow_readme(install(build, scratch), www, SECRET_SETTING), www


def apache(scratch, cgi, www, port):
    conf = os.path.join(scratch, "apache.conf")
    with open(conf, "w") as f:
        f.write("ServerRoot %s\nListen 127.0.0.1:%d\nServerName 127.0.0.1\nPidFile %s/apache.pid\n"
                "ErrorLog %s/apache-error.log\nDocumentRoot %s\nScriptSock %s/cgid.sock\n"
                % (scratch, port, scratch, scratch, www, scratch))
        for module in ("mpm_event", "authz_core", "alias", "mime"):
            f.write("LoadModule %s_module %s/mod_%s.so\n" % (module, MODULES, module))
        f.write("TypesConfig /etc/mime.types\n")
        if as_root():
            f.write("User %s\nGroup %s\n" % server_account()[:2])
        f.write(readme_block("cgid_module").replace("/usr/lib/cgi-bin", cgi))
    return [["timeout", "140", "apache2", "-X", "-f", conf]], None


def nginx(scratch, cgi, www, port):
    # fcgiwrap makes its socket in a folder of the server's user, and runs the
    # programs as that user.
    sockets = os.path.join(scratch, "fcgiwrap")
    os.makedirs(sockets)
    account = server_account()
    os.chown(sockets, account[2], account[3])
    socket = os.path.join(sockets, "fcgiwrap.socket")
    fcgiwrap = ["fcgiwrap", "-s", "unix:" + socket]
    if as_root():
        fcgiwrap = ["setpriv", "--reuid", account[0], "--regid", account[1], "--init-groups"] + fcgiwrap
    shutil.copy("/etc/nginx/fastcgi_params", scratch)
    conf = os.path.join(scratch, "nginx.conf")
    with open(conf, "w") as f:
        f.write("daemon off;\nmaster_process off;\npid %s/nginx.pid;\nerror_log %s/nginx-error.log;\n"
                "events {}\nhttp {\n  access_log off;\n  include /etc/nginx/mime.types;\n"
                "  client_body_temp_path %s/body;\n  fastcgi_temp_path %s/fastcgi;\n"
                "  server {\n    listen 127.0.0.1:%d;\n    root %s;\n"
                % (scratch, scratch, scratch, scratch, port, www))
        f.write(readme_block("fastcgi_pass").replace("/usr/lib", os.path.dirname(cgi))
                .replace("unix:/run/fcgiwrap.socket", "unix:" + socket))
        f.write("  }\n}\n")
    return [["timeout", "140"] + fcgiwrap, ["timeout", "140", "nginx", "-p", scratch, "-c", conf]], socket


def wait_for_socket(path, seconds=30):
    """Whether the program server's socket takes connections within the time."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        with socketlib.socket(socketlib.AF_UNIX) as probe:
            try:
                probe.connect(path)
                return True
            except OSError:
                time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    checks = Checks()
    for server, configure in (("apache", apache), ("nginx", nginx)):
        scratch = tempfile.mkdtemp(prefix="k%s-" % server)
        running = []
        try:
            cgi, www = site(scratch, os.path.abspath(args.build))
            port = serve.free_port()
            commands, socket = configure(scratch, cgi, www, port)
            for command in commands:
                running.append(subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                start_new_session=True))
            if not serve.wait_until_up(port) or (socket and not wait_for_socket(socket)):
                logs = [open(os.path.join(scratch, n)).read() for n in os.listdir(scratch) if n.endswith("error.log")]
                checks.expect(False, "%s did not start: %s" % (server, logs))
                continue
            check_site(checks, server, "http://127.0.0.1:%d" % port, cgi)
        finally:
            for process in running:
                os.killpg(process.pid, signal.SIGTERM)
                process.wait()
            shutil.rmtree(scratch, ignore_errors=True)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
