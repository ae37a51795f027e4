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
LoadError when a request fails or is answered other than 2xx. measure(...), with
the same arguments, gives the rate with the requests wrk completed and the
requests it sent (those still unanswered when the time was up included), for a
benchmark that counts what the requests stored; given a text as count, it also
counts the answers whose body holds that text. compare(site, paths) runs the
paths (a path, or a pair of path and POST body) in turns, 11 rounds by default,
so that the machine's other work falls on each alike, and gives each path's
rates, one a round; before_turn, when given, is called with a path's name ahead
of each of its turns, and after_turn with the name and the turn's measure.
ratios(rates, over, under) gives the median of the rounds' ratios of one path's
rate to another's, with the least and the greatest: rates vary from one round
to the next on a busy machine, and a ratio within one round compares the two
under the same load.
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


def measure(url, clients=32, seconds=3, body=None, content_type="application/x-www-form-urlencoded", count=None):
    """wrk's rate, with the requests it completed and the requests it sent
    (those still unanswered when the time was up included), and with count the
    answers whose body holds that text."""
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "count.lua")
        with open(script, "w") as f:
            if body is not None:
                f.write('wrk.method = "POST"\nwrk.body = %s\nwrk.headers["Content-Type"] = %s\n'
                        % (lua_text(body), lua_text(content_type)))
            f.write(COUNT_SENT)
            if count is not None:
                f.write(COUNT_FOUND % lua_text(count))
        command = ["wrk", "-s", script, "-t", str(min(clients, 4)), "-c", str(clients), "-d", "%ds" % seconds,
                   "--timeout", "30s", url]
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = done.stdout
    found = re.search(r"Requests/sec:\s*([0-9.]+)", out)
    completed = re.search(r"(\d+) requests in ", out)
    sent = re.search(r"^sent (\d+)$", out, re.M)
    if done.returncode != 0 or not found or not completed or not sent:
        raise LoadError("wrk failed:\n" + out)
    if re.search(r"Non-2xx or 3xx responses|Socket errors", out):
        raise LoadError("requests failed:\n" + out)
    result = {"rate": float(found.group(1)), "completed": int(completed.group(1)), "sent": int(sent.group(1))}
    if count is not None:
        result["found"] = int(re.search(r"^found (\d+)$", out, re.M).group(1))
    return result


# Each wrk thread counts the requests it sends; the total is printed at the end.
COUNT_SENT = """
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) sent = 0 end
function request() sent = sent + 1 return wrk.request() end
function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("sent") end
  io.write("sent " .. total .. "\\n")
end
"""

# Each wrk thread counts the answers whose body holds the text; the total is
# printed at the end. The body is read only when a response function exists.
COUNT_FOUND = """
function init(args) sent = 0 found = 0 end
function response(status, headers, body)
  if body and body:find(%s, 1, true) then found = found + 1 end
end
local report = done
function done(summary, latency, requests)
  report(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("found") end
  io.write("found " .. total .. "\\n")
end
"""


def rate(url, clients=32, seconds=3, body=None, content_type="application/x-www-form-urlencoded"):
    return measure(url, clients, seconds, body, content_type)["rate"]


def lua_text(text):
    return '"' + "".join(c if c.isalnum() or c in " =&_.-%/+" else "\\%03d" % ord(c) for c in text) + '"'


def compare(site, paths, rounds=11, clients=32, seconds=3, before_turn=None, after_turn=None):
    rates = {name: [] for name in paths}
    for _ in range(rounds):
        for name, path in paths.items():
            path, body = path if isinstance(path, tuple) else (path, None)
            if before_turn:
                before_turn(name)
            run = measure(site.url(path), clients=clients, seconds=seconds, body=body)
            rates[name].append(run["rate"])
            if after_turn:
                after_turn(name, run)
    return rates


def ratios(rates, over, under):
    each = [a / b for a, b in zip(rates[over], rates[under])]
    return statistics.median(each), min(each), max(each)
