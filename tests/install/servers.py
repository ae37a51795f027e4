#!/usr/bin/env python3
"""The README's Apache (mod_cgid) and nginx (with fcgiwrap) lines, as they stand
there, each serving the examples from a scratch copy of the build on a loopback
port: a GET and a POST through both programs, the drawn picture served, every
file of the programs' directory refused in both cases of its name.

  tests/install/servers.py --build build
"""

import argparse
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from run import TOP, Checks, fetch, serve  # noqa: E402

MODULES = "/usr/lib/apache2/modules"
REFUSED = ["hello.clp", "KESTRELON.LOG", "kestrelon.conf", "guestbook.db", "guestbook.db-journal",
           "guestbook.db-wal", "guestbook.db-shm", "test.txt", "MAPI32.DLL", "kestrelon-sqlite.so",
           ".chart.gif.Ab12Cd.tmp"]


def readme_block(marker):
    """The indented block of the README's deploy section that holds marker."""
    with open(os.path.join(TOP, "README.md")) as f:
        readme = f.read()
    section = re.search(r"^## Deploying\n(.*?)(?=^## )", readme, re.M | re.S).group(1)
    for block in re.findall(r"(?:^ {4,}\S.*\n)+", section, re.M):
        if marker in block:
            lines = block.splitlines()
            indent = min(len(line) - len(line.lstrip()) for line in lines)
            return "\n".join(line[indent:] for line in lines) + "\n"
    sys.exit("the README's deploy section has no block with %r" % marker)


def site(scratch, build):
    """The programs, modules, examples and files a site's directory holds."""
    cgi = os.path.join(scratch, "lib", "cgi-bin")
    www = os.path.join(scratch, "www")
    os.makedirs(cgi)
    os.makedirs(www)
    for name in ("kestrelon", "kestrelon3", "MAPI32.DLL", "kestrelon-sqlite.so"):
        if os.path.exists(os.path.join(build, name)):
            shutil.copy(os.path.join(build, name), cgi)
    examples = os.path.join(TOP, "examples")
    for name in os.listdir(examples):
        if name.endswith(".clp"):
            shutil.copy(os.path.join(examples, name), cgi)
        elif name.endswith(".sql"):
            serve.make_database(os.path.join(examples, name), os.path.join(cgi, name[:-4] + ".db"))
    # The last: a picture's temporary file, as a save that was killed leaves it.
    for name in ("guestbook.db-journal", "guestbook.db-wal", "guestbook.db-shm", "test.txt", "kestrelon.conf",
                 "KESTRELON.LOG", ".chart.gif.Ab12Cd.tmp"):
        with open(os.path.join(cgi, name), "w") as f:
            f.write("not for visitors\n")
    if os.getuid() == 0:
        # The servers' workers and the programs run as nobody: the site's folder
        # is theirs to read and write, as a deployment's would be.
        for folder, dirs, files in os.walk(scratch):
            os.chmod(folder, 0o777)
            for name in files:
                os.chmod(os.path.join(folder, name), 0o777)
    return cgi, www


def apache(scratch, cgi, www, port):
    conf = os.path.join(scratch, "apache.conf")
    with open(conf, "w") as f:
        f.write("ServerRoot %s\nListen 127.0.0.1:%d\nServerName 127.0.0.1\nPidFile %s/apache.pid\n"
                "ErrorLog %s/apache-error.log\nDocumentRoot %s\nScriptSock %s/cgid.sock\n"
                % (scratch, port, scratch, scratch, www, scratch))
        for module in ("mpm_event", "authz_core", "alias", "mime"):
            f.write("LoadModule %s_module %s/mod_%s.so\n" % (module, MODULES, module))
        f.write("TypesConfig /etc/mime.types\n")
        if os.getuid() == 0:
            f.write("User nobody\nGroup nogroup\n")
        f.write(readme_block("cgid_module").replace("/usr/lib/cgi-bin", cgi))
    return [["timeout", "120", "apache2", "-X", "-f", conf]]


def nginx(scratch, cgi, www, port):
    socket = os.path.join(scratch, "fcgiwrap.socket")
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
    return [["timeout", "120", "fcgiwrap", "-s", "unix:" + socket],
            ["timeout", "120", "nginx", "-p", scratch, "-c", conf]]


def check_site(checks, server, base, cgi):
    for program in ("kestrelon", "kestrelon3"):
        url = "%s/cgi-bin/%s" % (base, program)
        status, _, body = fetch(url + "?prog_name=hello.clp&name=Ada")
        checks.expect(status == 200 and "<h1>Hello, Ada!</h1>" in body,
                      "%s: GET %s answered %d: %r" % (server, program, status, body[:300]))
        status, _, body = fetch(url, b"prog_name=hello.clp&name=Bo+%26+Cy")
        checks.expect(status == 200 and "<h1>Hello, Bo &amp; Cy!</h1>" in body,
                      "%s: POST %s answered %d: %r" % (server, program, status, body[:300]))
    status, _, body = fetch(base + "/cgi-bin/kestrelon?prog_name=chart.clp")
    checks.expect(status == 200 and os.path.exists(os.path.join(cgi, "chart.gif")),
                  "%s: the chart was not drawn (%d)" % (server, status))
    status, headers, body = fetch(base + "/cgi-bin/chart.gif")
    checks.expect(status == 200 and body.startswith("GIF8"), "%s: chart.gif answered %d" % (server, status))
    for name in REFUSED + [name.upper() for name in REFUSED]:
        status, _, body = fetch(base + "/cgi-bin/" + name)
        checks.expect(status in (403, 404) and "not for visitors" not in body and "defrule" not in body,
                      "%s: %s was served with status %d" % (server, name, status))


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
            for command in configure(scratch, cgi, www, port):
                running.append(subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                                start_new_session=True))
            if not serve.wait_until_up(port):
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
