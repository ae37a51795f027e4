"""Requests per second of CGI programs served by lighttpd on loopback, under wrk.

For benchmarks that load the programs as a web server's visitors would:

    import load
    with load.Site(directory, ["kestrelon", "bare-cgi"]) as site:
        rate = load.rate(site.url("kestrelon?prog_name=hello.clp"))
        rate = load.rate(site.url("kestrelon"), body="prog_name=book.clp&x=1")
        rates = load.compare(site, {"hello": "kestrelon?prog_name=hello.clp", "bare": "bare-cgi"})

Site(directory, programs) serves directory under /cgi-bin/ with each named
program run as a CGI program (in its own directory, as lighttpd runs them) on a
port it picks on 127.0.0.1; the server stops when the block ends, and by itself
after ten minutes whatever becomes of the caller. rate(url, clients=32,
seconds=3, body=None) is the requests per second that wrk measures with that
many concurrent connections; a body makes each request a form POST. It raises
LoadError when a request fails or is answered other than 2xx. compare(site,
paths) runs the paths (a path, or a pair of path and POST body) in turns, several rounds, so that the machine's other
work falls on each alike, and gives each path's median rate.
"""

import os
import re
import socket
import statistics
import subprocess
import tempfile
import time
import urllib.request


class LoadError(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Site:
    def __init__(self, directory, programs, lifetime=600):
        self.directory = os.path.abspath(directory)
        self.programs = programs
        self.lifetime = lifetime
        self.port = None
        self.server = None
        self.work = None

    def url(self, path):
        return "http://127.0.0.1:%d/cgi-bin/%s" % (self.port, path)

    def __enter__(self):
        self.work = tempfile.TemporaryDirectory()
        self.port = free_port()
        assign = ", ".join('"/%s" => ""' % name for name in self.programs)
        conf = os.path.join(self.work.name, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write('server.modules += ("mod_alias", "mod_cgi")\n'
                    'server.document-root = "%s"\n'
                    'server.bind = "127.0.0.1"\n'
                    "server.port = %d\n"
                    'server.errorlog = "%s"\n'
                    "server.max-connections = 1024\n"
                    'alias.url += ("/cgi-bin/" => "%s/")\n'
                    "cgi.assign = (%s)\n"
                    % (self.work.name, self.port, os.path.join(self.work.name, "error.log"), self.directory,
                       assign))
        self.server = subprocess.Popen(["timeout", str(self.lifetime), "lighttpd", "-D", "-f", conf],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                urllib.request.urlopen("http://127.0.0.1:%d/" % self.port, timeout=1)
            except urllib.error.HTTPError:
                return self
            except OSError:
                time.sleep(0.1)
                continue
            return self
        self.__exit__(None, None, None)
        raise LoadError("lighttpd did not start")

    def __exit__(self, *exc):
        if self.server:
            self.server.terminate()
            self.server.wait()
            self.server = None
        if self.work:
            self.work.cleanup()
            self.work = None


def rate(url, clients=32, seconds=3, body=None, content_type="application/x-www-form-urlencoded"):
    with tempfile.TemporaryDirectory() as work:
        command = ["wrk", "-t", str(min(clients, 4)), "-c", str(clients), "-d", "%ds" % seconds, "--timeout", "30s", url]
        if body is not None:
            script = os.path.join(work, "post.lua")
            with open(script, "w") as f:
                f.write('wrk.method = "POST"\nwrk.body = %s\nwrk.headers["Content-Type"] = %s\n'
                        % (lua_text(body), lua_text(content_type)))
            command[1:1] = ["-s", script]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = done.stdout
    found = re.search(r"Requests/sec:\s*([0-9.]+)", out)
    if done.returncode != 0 or not found:
        raise LoadError("wrk failed:\n" + out)
    if re.search(r"Non-2xx or 3xx responses|Socket errors", out):
        raise LoadError("requests failed:\n" + out)
    return float(found.group(1))


def lua_text(text):
    return '"' + "".join(c if c.isalnum() or c in " =&_.-%/+" else "\\%03d" % ord(c) for c in text) + '"'


def compare(site, paths, rounds=3, clients=32, seconds=3):
    rates = {name: [] for name in paths}
    for _ in range(rounds):
        for name, path in paths.items():
            path, body = path if isinstance(path, tuple) else (path, None)
            rates[name].append(rate(site.url(path), clients=clients, seconds=seconds, body=body))
    return {name: statistics.median(values) for name, values in rates.items()}
