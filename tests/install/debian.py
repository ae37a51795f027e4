"""Debian's own configuration of lighttpd, Apache and nginx, as the packages
install it, copied into a scratch folder, with the README's server files put
in place by the README's commands for each server: what a deployer of a
Debian system does, in a folder of the test's own.

The copies change nothing but what a second server beside the system's needs:
the port (and the address, 127.0.0.1 only), the paths, each taken into the
scratch folder (a path /X becomes SCRATCH/X: /etc/nginx, /var/www/html,
/var/log/apache2, the programs' /usr/lib/cgi-bin...), and, when the test does
not run as root, the server's user. Debian's enabling commands run on the
copies: a2enmod, a2enconf and a2disconf as they are, with APACHE_CONFDIR and
APACHE_STATE_DIRECTORY naming the copy (the commands' own way to serve a
second instance); lighty-enable-mod, which names /etc/lighttpd/ in its code, as
a copy of it with that one folder changed.
"""

import os
import re
import shlex
import shutil
import signal
import socket as socketlib
import subprocess
import sys
import time

from run import SERVER_USER, as_root, readme_block, serve, server_account

# The packages whose configuration folders the servers start from.
PACKAGES = {"lighttpd": "lighttpd", "apache2": "apache2", "nginx": "nginx-common"}
# The system's paths the site's configuration names, each taken into the
# scratch folder; every other path (the servers' modules and scripts,
# /etc/mime.types) stays the system's.
SITE_PATHS = ["/etc/lighttpd", "/etc/apache2", "/etc/nginx", "/usr/lib/cgi-bin", "/usr/share/kestrelon",
              "/var/www", "/var/log/lighttpd", "/var/log/apache2", "/var/log/nginx", "/var/cache/lighttpd",
              "/var/run/apache2", "/var/lock/apache2", "/run/"]


def scratch_paths(text, scratch):
    """text with each of the site's system paths taken into scratch, and the
    directory that nginx serves the programs' directory from (root /usr/lib)."""
    text = re.sub(r"(?<![\w/.-])(%s)" % "|".join(re.escape(path) for path in SITE_PATHS),
                  lambda found: scratch + found.group(1), text)
    return text.replace("root /usr/lib;", "root %s/usr/lib;" % scratch)


def edit(path, change):
    """The file's text made what change gives of it; whether that changed it."""
    with open(path) as f:
        text = f.read()
    changed = change(text)
    with open(path, "w") as f:
        f.write(changed)
    return text != changed


def pristine_copy(name, scratch):
    """/etc/NAME copied into scratch/etc/NAME, links kept as they are, after
    checking that dpkg finds the system's files as its package installed them.
    Gives the copy's folder."""
    verified = subprocess.run(["dpkg", "--verify", PACKAGES[name]], stdout=subprocess.PIPE, text=True)
    changed = [line for line in verified.stdout.splitlines() if "/etc/%s/" % name in line]
    if changed:
        sys.exit("/etc/%s is not as the %s package installed it:\n%s" % (name, PACKAGES[name], "\n".join(changed)))
    copy = os.path.join(scratch, "etc", name)
    shutil.copytree("/etc/" + name, copy, symlinks=True)
    # A link that the package made with the system's path (sites-enabled/default)
    # points at the copy.
    for folder, _, files in os.walk(copy):
        for entry in files:
            path = os.path.join(folder, entry)
            if os.path.islink(path) and os.readlink(path).startswith("/etc/"):
                target = scratch + os.readlink(path)
                os.remove(path)
                os.symlink(target, path)
    return copy


def take_configuration(folder, scratch):
    """Every file of a copied configuration folder with the site's paths
    taken into scratch."""
    for place, _, files in os.walk(folder):
        for entry in files:
            path = os.path.join(place, entry)
            if not os.path.islink(path):
                edit(path, lambda text: scratch_paths(text, scratch))


def readme_commands(marker, scratch, env=None):
    """Runs the README's commands of the block that holds marker, each path
    taken into scratch and, when the test does not run as root, the server's
    user taken to the running user. A command ending in "&" is started and
    left running, under a time limit: gives those processes."""
    user, group, _, _ = server_account()
    enable_mod = os.path.join(scratch, "lighty-enable-mod")
    started = []
    for line in readme_block(marker).splitlines():
        line = scratch_paths(line.strip(), scratch)
        line = line.replace(SERVER_USER + ":", user + ":").replace(SERVER_USER, group)
        words = shlex.split(line)
        if words[0] == "setpriv" and not as_root():
            # No one but root switches users: the running user is the server's.
            words = words[words.index("fcgiwrap"):]
        if words[0] == "lighty-enable-mod":
            if not os.path.exists(enable_mod):
                with open("/usr/sbin/lighty-enable-mod") as f:
                    code = f.read()
                folder = 'my $confdir = "/etc/lighttpd/";'
                if folder not in code:
                    sys.exit("lighty-enable-mod names its folder otherwise: it would change /etc/lighttpd")
                with open(enable_mod, "w") as f:
                    f.write(code.replace(folder, 'my $confdir = "%s/etc/lighttpd/";' % scratch))
            words = ["perl", enable_mod] + words[1:]
        if words[-1] == "&":
            started.append(subprocess.Popen(["timeout", "170"] + words[:-1], stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, start_new_session=True))
            continue
        done = subprocess.run(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              env=dict(os.environ, **(env or {})))
        if done.returncode != 0:
            sys.exit("the README's command %r failed:\n%s" % (line, done.stdout))
    return started


def make_folders(scratch, *paths, owned=()):
    """The scratch copies of the system's folders that a server writes into
    (its logs, its run files), made as the system has them: root's, and those
    owned the server's user's, as its package makes them."""
    for path in paths + owned:
        os.makedirs(scratch + path, exist_ok=True)
    for path in owned:
        os.chown(scratch + path, *server_account()[2:])


def lighttpd(scratch, port):
    """Debian's lighttpd configuration with the README's file enabled. Gives
    the command that serves it."""
    etc = pristine_copy("lighttpd", scratch)
    readme_commands("lighty-enable-mod", scratch)

    def listen(text):
        # Debian's lighttpd.conf also listens on [::] at the same port: the
        # test's server takes 127.0.0.1 only.
        text = re.sub(r"^server\.port\s*=\s*80$", 'server.bind = "127.0.0.1"\nserver.port = %d' % port, text,
                      flags=re.M)
        return re.sub(r'^include_shell "/usr/share/lighttpd/use-ipv6\.pl.*\n', "", text, flags=re.M)
    if not edit(os.path.join(etc, "lighttpd.conf"), listen):
        sys.exit("Debian's lighttpd.conf has no port line to change")
    if not as_root():
        edit(os.path.join(etc, "lighttpd.conf"),
             lambda text: re.sub(r"^server\.(user|group)name\s*=.*\n", "", text, flags=re.M))
    take_configuration(etc, scratch)
    make_folders(scratch, "/run", owned=("/var/log/lighttpd", "/var/cache/lighttpd/uploads"))
    return [["timeout", "170", "lighttpd", "-D", "-f", os.path.join(etc, "lighttpd.conf")]]


def apache(scratch, port):
    """Debian's Apache configuration with the README's file and modules
    enabled. Gives the command that serves it and its environment."""
    etc = pristine_copy("apache2", scratch)
    env = {"APACHE_CONFDIR": etc, "APACHE_STATE_DIRECTORY": os.path.join(scratch, "var", "lib", "apache2")}
    readme_commands("a2enconf", scratch, env)
    user, group, _, _ = server_account()
    edit(os.path.join(etc, "envvars"), lambda text: text.replace("_USER=" + SERVER_USER, "_USER=" + user)
         .replace("_GROUP=" + SERVER_USER, "_GROUP=" + group))
    listens = [edit(os.path.join(etc, "ports.conf"),
                    lambda text: re.sub(r"^Listen 80$", "Listen 127.0.0.1:%d" % port, text, flags=re.M)),
               edit(os.path.join(etc, "sites-available", "000-default.conf"),
                    lambda text: text.replace("<VirtualHost *:80>", "<VirtualHost *:%d>" % port))]
    if not all(listens):
        sys.exit("Debian's Apache configuration has no port 80 to change")
    take_configuration(etc, scratch)
    # apache2ctl makes its run and lock folders in these.
    make_folders(scratch, "/var/log/apache2", "/var/run", "/var/lock")
    return [["timeout", "170", "apache2ctl", "-DFOREGROUND"]], env


def nginx(scratch, port):
    """Debian's nginx configuration with the README's site enabled, and
    fcgiwrap started as the README says for a system without systemd. Gives
    the command that serves it, the fcgiwrap processes started and their socket."""
    etc = pristine_copy("nginx", scratch)
    readme_commands("sites-enabled", scratch)
    if not edit(os.path.join(etc, "sites-available", "kestrelon"),
                lambda text: re.sub(r"^\s*listen \[::\]:80 default_server;\n", "",
                                    text.replace("listen 80 default_server;",
                                                 "listen 127.0.0.1:%d default_server;" % port), flags=re.M)):
        sys.exit("the README's nginx site has no port 80 to change")
    take_configuration(etc, scratch)
    # nginx's own working folders, compiled in under /var/lib/nginx.
    with open(os.path.join(etc, "conf.d", "scratch.conf"), "w") as f:
        for kind in ("client_body", "fastcgi", "proxy", "uwsgi", "scgi"):
            f.write("%s_temp_path %s/var/lib/nginx/%s;\n" % (kind, scratch, kind))
    make_folders(scratch, "/var/log/nginx", "/var/lib/nginx", "/run")
    wrappers = readme_commands("fcgiwrap -s", scratch)
    socket = scratch_paths(re.search(r"-s unix:(\S+)", readme_block("fcgiwrap -s")).group(1), scratch)
    # The log nginx opens before it reads its configuration.
    error_log = scratch + "/var/log/nginx/error.log"
    return [["timeout", "170", "nginx", "-e", error_log, "-c", os.path.join(etc, "nginx.conf"),
             "-g", "daemon off;"]], wrappers, socket


def name_site_log(etc):
    """The site's own log named in the server's configuration, as the README
    says: the one commented line of the README's file that sets HTTP_LOG
    made a line of the configuration."""
    commented = re.compile(r"^(\s*)#(\S.*HTTP_LOG.*)$", re.M)
    found = []
    for place, _, files in os.walk(etc):
        for entry in files:
            path = os.path.join(place, entry)
            if not os.path.islink(path):
                with open(path) as f:
                    text = f.read()
                if commented.search(text):
                    found.append((path, text))
    if len(found) != 1:
        sys.exit("the configuration in %s has %d files with a commented line that sets HTTP_LOG"
                 % (etc, len(found)))
    path, text = found[0]
    with open(path, "w") as f:
        f.write(commented.sub(r"\1\2", text))


def wait_for_socket(path, seconds=60):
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


def start(commands, port, env=None):
    """The server's commands started, each in a session of its own, under
    their time limit; whether the server then answers on its port."""
    running = [subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True, env=dict(os.environ, **(env or {}))) for command in commands]
    return running, serve.wait_until_up(port, 60)


def stop(processes):
    """Ends the processes the test started, each with its session, and waits
    until every process of the session has gone (a server's workers outlive
    the script that started it), so that the port and the files are free
    again."""
    for process in processes:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        process.wait()
        deadline = time.time() + 60
        while time.time() < deadline:
            try:
                os.killpg(process.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)


def server_logs(scratch):
    """The servers' own error logs under the scratch folder, for a server that did not start."""
    texts = []
    for place, _, files in os.walk(os.path.join(scratch, "var", "log")):
        for entry in files:
            with open(os.path.join(place, entry), errors="replace") as f:
                texts.append("%s: %s" % (entry, f.read()[-2000:]))
    return "\n".join(texts)
