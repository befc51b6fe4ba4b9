#!/usr/bin/python3
"""The installed launcher, run as players would run it: not as root, each
player with a home of their own, against a stand-in for the game that tells
where it was started and what it found there.

Run as root it drops to two unused user ids with setpriv; run as another
user it plays both players itself, with two homes. Exit code 0: passed;
1: failed; 77: skipped (the reason is printed).

Environment (set by CTest): TIBERLUND_BUILD_DIR, CMAKE_COMMAND.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

from support import SKIP, check, exit_code
BUILD = os.environ["TIBERLUND_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"
SHARED_FILES = ["cursor.cur", "Manual.html", "data/music.ogg", "data/thorazin.ttf"]
PLAYERS = (40001, 40002)  # user ids with no account, used when run as root

# Stands in for the game: prints where it runs, what it finds there and the
# score file, then stores a score as the game would when asked to.
STAND_IN = """#!/bin/sh
echo "started uid=$(id -u) dir=$PWD"
for f in cursor.cur Manual.html data/music.ogg data/thorazin.ttf data/score.dat; do
  if [ -r "$f" ]; then echo "found $f"; fi
done
if [ -n "${STAND_IN_SCORE:-}" ]; then printf '%s' "$STAND_IN_SCORE" > data/score.dat; fi
exit 0
"""
# A dialog tool that only writes down how it was asked.
DIALOG = """#!/bin/sh
printf '%s\\n' "$0" "$@" >> "{log}"
"""

def write(path, text, mode=0o644):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, mode)


def read(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


class Players:
    def __init__(self, scratch):
        self.root = os.geteuid() == 0
        self.scratch = scratch
        if self.root and not shutil.which("setpriv"):
            raise RuntimeError("setpriv is not installed")

    def uid(self, n):
        return PLAYERS[n] if self.root else os.getuid()

    def home(self, n, name=None):
        """A fresh home for player n."""
        path = os.path.join(self.scratch, name or f"home{n}")
        os.mkdir(path)
        if self.root:
            os.chown(path, self.uid(n), self.uid(n))
        return path

    def own(self, n, home, path):
        """Hands path and the folders between home and it to player n."""
        if not self.root:
            return
        while True:
            os.chown(path, self.uid(n), self.uid(n))
            if os.path.samefile(path, home):
                break
            path = os.path.dirname(path)

    def run(self, n, launcher, env):
        cmd = [launcher]
        if self.root:
            u = str(self.uid(n))
            cmd = ["setpriv", "--reuid", u, "--regid", u, "--clear-groups", "--"] + cmd
        return subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=60)


def main():
    if os.geteuid() == 0 and not shutil.which("setpriv"):
        print("SKIP  setpriv is not installed: cannot run the launcher as a player")
        return SKIP
    scratch = tempfile.mkdtemp(prefix="tiberlund-launcher-", dir="/tmp")
    try:
        os.chmod(scratch, 0o755)
        run_checks(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return exit_code()


def run_checks(scratch):
    prefix = os.path.join(scratch, "prefix")
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    launcher = os.path.join(prefix, "bin", "tiberlund")
    shared = os.path.join(prefix, "share", "tiberlund")
    write(os.path.join(prefix, "libexec", "tiberlund", "tiberlund"), STAND_IN, 0o755)
    original = read(os.path.join(shared, "data", "score.dat"))

    tools = os.path.join(scratch, "tools")
    os.mkdir(tools)
    logs = os.path.join(scratch, "logs")
    os.mkdir(logs)
    os.chmod(logs, 0o777)
    dialog_log = os.path.join(logs, "dialog")
    for name in ("zenity", "xmessage"):
        write(os.path.join(tools, name), DIALOG.format(log=dialog_log), 0o755)
    # A PATH without zenity: every other program of /usr/bin, linked.
    no_zenity = os.path.join(scratch, "no-zenity")
    os.mkdir(no_zenity)
    for name in os.listdir("/usr/bin"):
        if name != "zenity":
            os.symlink(os.path.join("/usr/bin", name), os.path.join(no_zenity, name))
    only_xmessage = os.path.join(scratch, "only-xmessage")
    os.mkdir(only_xmessage)
    shutil.copy(os.path.join(tools, "xmessage"), only_xmessage)

    players = Players(scratch)

    def base_env(home, **extra):
        e = {"PATH": "/usr/bin:/bin", "HOME": home, "LC_ALL": "C.UTF-8"}
        e.update(extra)
        return e

    def game_dir(home):
        return os.path.join(home, ".local", "share", "tiberlund")

    # Two players, each with scores of their own.
    home_a, home_b = players.home(0), players.home(1)
    a = players.run(0, launcher, base_env(home_a, STAND_IN_SCORE="1650\r\n900\r\n"))
    dir_a = game_dir(home_a)
    check("first start: the game runs in the player's directory",
          a.returncode == 0 and f"started uid={players.uid(0)} dir={dir_a}" in a.stdout,
          a.stdout + a.stderr)
    check("first start: the game finds all its files",
          all(f"found {f}" in a.stdout for f in SHARED_FILES + ["data/score.dat"]), a.stdout)
    links = {f: os.readlink(os.path.join(dir_a, f)) if os.path.islink(os.path.join(dir_a, f))
             else None for f in SHARED_FILES}
    check("first start: links to the shared files",
          links == {f: os.path.join(shared, f) for f in SHARED_FILES}, links)
    score_a = os.path.join(dir_a, "data", "score.dat")
    st = os.lstat(score_a)
    check("first start: the score file is the player's own copy",
          stat.S_ISREG(st.st_mode) and st.st_uid == players.uid(0) and st.st_mode & stat.S_IWUSR)
    check("the game's stored score is in the player's file", read(score_a) == "1650\r\n900\r\n",
          repr(read(score_a)))

    a2 = players.run(0, launcher, base_env(home_a))
    check("second start: the game runs", a2.returncode == 0 and "started" in a2.stdout,
          a2.stdout + a2.stderr)
    check("second start: the player's score file is not overwritten",
          read(score_a) == "1650\r\n900\r\n", repr(read(score_a)))

    b = players.run(1, launcher, base_env(home_b))
    score_b = os.path.join(game_dir(home_b), "data", "score.dat")
    check("a second player: a directory of their own",
          b.returncode == 0 and f"dir={game_dir(home_b)}" in b.stdout, b.stdout + b.stderr)
    check("a second player: the shared starting scores, not the first player's",
          os.path.isfile(score_b) and read(score_b) == original)
    check("the first player's scores stay theirs", read(score_a) == "1650\r\n900\r\n")
    check("the shared score file is untouched",
          read(os.path.join(shared, "data", "score.dat")) == original)

    os.remove(score_a)
    a3 = players.run(0, launcher, base_env(home_a))
    check("a missing score file is copied afresh",
          a3.returncode == 0 and read(score_a) == original, a3.stderr)

    xdg = os.path.join(scratch, "xdg")
    os.mkdir(xdg)
    if players.root:
        os.chown(xdg, players.uid(0), players.uid(0))
    home_x = players.home(0, "home-xdg")
    x = players.run(0, launcher, base_env(home_x, XDG_DATA_HOME=xdg))
    check("XDG_DATA_HOME holds the player's directory",
          x.returncode == 0 and f"dir={xdg}/tiberlund" in x.stdout, x.stdout + x.stderr)

    # Failures: nothing started, exit code 2, the reason on stderr and, on a
    # desktop, in a dialog.
    read_only = os.path.join(scratch, "read-only")
    os.mkdir(read_only)
    os.chmod(read_only, 0o555)
    # A game directory whose links cannot be made: cursor.cur is missing
    # and the directory may not be written.
    stuck_home = players.home(0, "home-stuck")
    stuck = game_dir(stuck_home)
    os.makedirs(os.path.join(stuck, "data"))
    for f in SHARED_FILES[1:]:
        os.symlink(os.path.join(shared, f), os.path.join(stuck, f))
    write(os.path.join(stuck, "data", "score.dat"), original)
    players.own(0, stuck_home, os.path.join(stuck, "data"))
    for d in (os.path.join(stuck, "data"), stuck):
        os.chmod(d, 0o555)
    # A score file that cannot be made: the data folder may not be written.
    noscore_home = players.home(0, "home-noscore")
    noscore = game_dir(noscore_home)
    os.makedirs(os.path.join(noscore, "data"))
    for f in SHARED_FILES:
        os.symlink(os.path.join(shared, f), os.path.join(noscore, f))
    players.own(0, noscore_home, os.path.join(noscore, "data"))
    os.chmod(os.path.join(noscore, "data"), 0o555)

    home_r = players.home(0, "home-ro")
    cases = [
        # (what, environment, words of the message, the dialog expected)
        ("a read-only data home", base_env(home_r, XDG_DATA_HOME=read_only),
         ["could not be made", f"{read_only}/tiberlund"], None),
        ("a read-only data home on a desktop with zenity",
         base_env(home_r, XDG_DATA_HOME=read_only, DISPLAY=":99", PATH=f"{tools}:/usr/bin:/bin"),
         [f"{read_only}/tiberlund"], "zenity"),
        ("a read-only data home on a desktop with xmessage only",
         base_env(home_r, XDG_DATA_HOME=read_only, DISPLAY=":99",
                  PATH=f"{only_xmessage}:{no_zenity}"),
         [f"{read_only}/tiberlund"], "xmessage"),
        ("a link that cannot be made", base_env(stuck_home), ["link", f"{stuck}/cursor.cur"], None),
        ("a score file that cannot be made", base_env(noscore_home),
         ["score file", f"{noscore}/data/score.dat"], None),
        ("no HOME and no XDG_DATA_HOME", {"PATH": "/usr/bin:/bin"}, ["HOME"], None),
    ]
    for what, env, words, dialog in cases:
        if os.path.exists(dialog_log):
            os.remove(dialog_log)
        r = players.run(0, launcher, env)
        check(f"{what}: exit code 2, the game not started",
              r.returncode == 2 and "started" not in r.stdout, f"{r.returncode} {r.stdout}")
        check(f"{what}: the reason on stderr",
              r.stderr.startswith("tiberlund: Tiberlund cannot start:")
              and all(w in r.stderr for w in words), r.stderr)
        shown = read(dialog_log) if os.path.exists(dialog_log) else ""
        if dialog:
            lines = shown.splitlines()
            check(f"{what}: the reason in a {dialog} dialog",
                  lines[:1] and os.path.basename(lines[0]) == dialog
                  and any("Tiberlund cannot start" in ln and words[0] in ln for ln in lines)
                  and (dialog != "zenity" or "--error" in lines), shown)
        else:
            check(f"{what}: no dialog without a display", shown == "", shown)
    check("the read-only data home is left empty", os.listdir(read_only) == [])
    left = sorted(os.listdir(os.path.join(noscore, "data")))
    check("no score file and no half-copied one where it cannot be made",
          left == ["music.ogg", "thorazin.ttf"], left)


if __name__ == "__main__":
    sys.exit(main())
