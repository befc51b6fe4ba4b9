#!/usr/bin/python3
"""Checks of the game as a packager installs and ships it, one per run:

    checks.py install | copyright | hardening | desktop_entry | metainfo | manpage | deb | lintian

Each installs what it looks at into a scratch directory of its own, so they
may run at once. Exit code 0: passed; 1: failed; 77: skipped, because a tool
the check needs is not installed (the reason is printed).

Environment (set by CTest): TIBERLUND_SOURCE_DIR, TIBERLUND_BUILD_DIR,
TIBERLUND_BINARY, TIBERLUND_DATADIR, TIBERLUND_APP_ID, TIBERLUND_VERSION,
TIBERLUND_HARDENING, CMAKE_COMMAND, CPACK_COMMAND.
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from support import SKIP, check, exit_code
SOURCE = os.environ["TIBERLUND_SOURCE_DIR"]
BUILD = os.environ["TIBERLUND_BUILD_DIR"]
BINARY = os.environ.get("TIBERLUND_BINARY", "")
DATADIR = os.environ["TIBERLUND_DATADIR"]
APP_ID = os.environ["TIBERLUND_APP_ID"]
VERSION = os.environ["TIBERLUND_VERSION"]
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"
CPACK = os.environ.get("CPACK_COMMAND") or "cpack"
# The package the deb check makes, for the lintian check.
DEB_DIR = os.path.join(BUILD, "package")

DEBIAN_LAYOUT = {"TIBERLUND_INSTALL_BINDIR": "games",
                 "TIBERLUND_INSTALL_DATADIR": "share/games/tiberlund"}


class Skip(Exception):
    pass


def need(*tools):
    for t in tools:
        if not shutil.which(t):
            raise Skip(f"{t} is not installed")


def run(cmd, env=None, check_rc=True):
    p = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                       timeout=600)
    if check_rc and p.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)} exited with {p.returncode}:\n{p.stdout}{p.stderr}")
    return p


def full(prefix, d):
    return d if os.path.isabs(d) else os.path.join(prefix, d)


def install(scratch, prefix="/usr", destdir=True, layout=None, strip=False):
    """Installs the build; returns the root the install's paths lie under
    (the scratch directory for a DESTDIR install, else '/')."""
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    for k in DEBIAN_LAYOUT:
        env.pop(k, None)
    env.update(layout or {})
    if destdir:
        env["DESTDIR"] = scratch
    run([CMAKE, "--install", BUILD, "--prefix", prefix] + (["--strip"] if strip else []), env=env)
    return scratch if destdir else "/"


def expected_files(prefix, bindir="bin", datadir=None):
    """Every file an install to prefix holds (absolute paths at run time)."""
    share = full(prefix, datadir or DATADIR)
    files = [
        f"{prefix}/{bindir}/tiberlund",
        f"{prefix}/libexec/tiberlund/tiberlund",
        f"{share}/data/score.dat", f"{share}/data/music.ogg", f"{share}/data/thorazin.ttf",
        f"{share}/cursor.cur", f"{share}/Manual.html",
        f"{prefix}/share/applications/{APP_ID}.desktop",
        f"{prefix}/share/metainfo/{APP_ID}.metainfo.xml",
        f"{prefix}/share/man/man6/tiberlund.6.gz",
        f"{prefix}/share/doc/tiberlund/copyright",
        f"{prefix}/share/doc/tiberlund/changelog.gz",
    ]
    for icon in glob.glob(os.path.join(SOURCE, "assets", "icon", "icon-*.png")):
        m = re.search(r"icon-(\d+)\.png$", icon)
        if m:
            n = m.group(1)
            files.append(f"{prefix}/share/icons/hicolor/{n}x{n}/apps/tiberlund.png")
    if glob.glob(os.path.join(SOURCE, "assets", "icon", "*.svg")):
        files.append(f"{prefix}/share/icons/hicolor/scalable/apps/tiberlund.svg")
    return sorted(files)


def files_under(root):
    out = []
    for d, _, names in os.walk(root):
        for n in names:
            out.append("/" + os.path.relpath(os.path.join(d, n), root))
    return sorted(out)


def read(path):
    if path.endswith(".gz"):
        with gzip.open(path, "rt", encoding="utf-8") as f:
            return f.read()
    with open(path, encoding="utf-8") as f:
        return f.read()


def launcher_paths(text):
    shared = re.search(r'^shared="([^"]*)"$', text, re.M)
    game = re.search(r'^game="([^"]*)"$', text, re.M)
    return (shared.group(1) if shared else None, game.group(1) if game else None)


def desktop_exec(text):
    m = re.search(r"^Exec=(.*)$", text, re.M)
    return m.group(1) if m else None


def check_layout(name, root, prefix, bindir="bin", datadir=None):
    """The files of an install, their modes, and the paths the launcher, the
    desktop entry and the man page name."""
    want = expected_files(prefix, bindir, datadir)
    if root == "/":
        got = sorted(os.path.join(d, n) for d, _, names in os.walk(prefix) for n in names)
    else:
        got = files_under(root)
    check(f"{name}: the installed files", got == want,
          f"missing {sorted(set(want) - set(got))}, unexpected {sorted(set(got) - set(want))}")
    programs = {f"{prefix}/{bindir}/tiberlund", f"{prefix}/libexec/tiberlund/tiberlund"}
    bad_modes = []
    for f in want:
        p = os.path.join(root, f.lstrip("/"))
        if os.path.exists(p):
            mode = os.stat(p).st_mode & 0o777
            if mode != (0o755 if f in programs else 0o644):
                bad_modes.append(f"{f} {oct(mode)}")
    check(f"{name}: programs 755, files 644", not bad_modes, bad_modes)

    share = full(prefix, datadir or DATADIR)
    launcher = read(os.path.join(root, f"{prefix}/{bindir}/tiberlund".lstrip("/")))
    check(f"{name}: the launcher points into the prefix",
          launcher_paths(launcher) == (share, f"{prefix}/libexec/tiberlund/tiberlund"),
          launcher_paths(launcher))
    desktop = read(os.path.join(root, f"{prefix}/share/applications/{APP_ID}.desktop".lstrip("/")))
    check(f"{name}: the desktop entry starts the launcher",
          desktop_exec(desktop) == f"{prefix}/{bindir}/tiberlund", desktop_exec(desktop))
    man = read(os.path.join(root, f"{prefix}/share/man/man6/tiberlund.6.gz".lstrip("/")))
    check(f"{name}: the man page names the shared files", f"{share}/data/score.dat" in man)
    if root != "/":
        leaks = [f for f in want if not f.endswith((".png", ".svg", ".ogg", ".ttf", ".cur"))
                 and "libexec" not in f and root in read(os.path.join(root, f.lstrip("/")))]
        check(f"{name}: no file names the staging directory", not leaks, leaks)


def test_install():
    with tempfile.TemporaryDirectory() as scratch:
        root = install(os.path.join(scratch, "destdir"))
        check_layout("DESTDIR install to /usr", root, "/usr")
    with tempfile.TemporaryDirectory() as scratch:
        root = install(os.path.join(scratch, "destdir"), layout=DEBIAN_LAYOUT)
        check_layout("Debian's games layout", root, "/usr", "games", "share/games/tiberlund")
    with tempfile.TemporaryDirectory() as scratch:
        prefix = os.path.join(scratch, "opt", "tiberlund")
        install(scratch, prefix=prefix, destdir=False)
        check_layout("--prefix install", "/", prefix)
        shared, game = launcher_paths(read(os.path.join(prefix, "bin", "tiberlund")))
        check("--prefix install: the launcher's files exist",
              os.path.isfile(os.path.join(shared, "data", "score.dat")) and os.access(game, os.X_OK))


def test_copyright():
    """The copyright file is machine-readable, covers every licence it names
    with the same texts as LICENSES/, and the font says its licence."""
    text = read(os.path.join(SOURCE, "packaging", "copyright"))
    paragraphs = [p for p in re.split(r"\n\s*\n", text.strip()) if p.strip()]
    check("copyright: the format line",
          paragraphs[0].startswith(
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
    used, defined = set(), {}
    for p in paragraphs[1:]:
        m = re.match(r"License: (\S+)\n?(.*)", p, re.S)
        if p.startswith("Files:"):
            lic = re.search(r"^License: (\S+)", p, re.M)
            used.add(lic.group(1) if lic else None)
        elif m:
            body = m.group(2)
            lines = [(" " + ln[1:] if ln.startswith(" ") else ln) for ln in body.split("\n")]
            defined[m.group(1)] = "\n".join(
                "" if ln.strip() == "." else ln[1:] for ln in lines).strip()
    check("copyright: every licence used has its paragraph", used <= set(defined),
          used - set(defined))
    check("copyright: every licence paragraph is used", set(defined) <= used, set(defined) - used)
    for lic in ("CC-BY-SA-4.0", "OFL-1.1"):
        own = read(os.path.join(SOURCE, "LICENSES", lic + ".txt"))
        norm = lambda s: "\n".join(ln.rstrip() for ln in s.strip().split("\n"))
        check(f"copyright: the {lic} text is LICENSES/{lic}.txt",
              norm(defined.get(lic, "")) == norm(own))
    check("copyright: the GPL refers to Debian's copy",
          "/usr/share/common-licenses/GPL-3" in defined.get("GPL-3.0-or-later", ""))
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        print("NOTE  python3-fonttools is missing: the font's licence is not looked at")
        return
    names = TTFont(os.path.join(SOURCE, "data", "thorazin.ttf"))["name"]
    licence = names.getDebugName(13) or ""
    check("the font's name table gives the SIL Open Font License 1.1",
          "SIL Open Font License, Version 1.1" in licence and names.getDebugName(14), licence)


def test_hardening():
    need("readelf")
    if os.environ.get("TIBERLUND_HARDENING", "ON").upper() in ("OFF", "0", "FALSE", "NO", ""):
        raise Skip("the build was configured with TIBERLUND_HARDENING=OFF")
    header = run(["readelf", "-hW", BINARY]).stdout
    dynamic = run(["readelf", "-dW", BINARY]).stdout
    segments = run(["readelf", "-lW", BINARY]).stdout
    symbols = run(["readelf", "--dyn-syms", "-W", BINARY]).stdout
    check("a position-independent executable",
          re.search(r"Type:\s+DYN", header) and re.search(r"FLAGS_1\).*\bPIE\b", dynamic))
    check("full RELRO: a read-only relocation segment", "GNU_RELRO" in segments)
    check("BIND_NOW", re.search(r"\(FLAGS\).*\bBIND_NOW\b", dynamic)
          or re.search(r"FLAGS_1\).*\bNOW\b", dynamic))
    check("the stack protector", "__stack_chk_fail" in symbols)
    check("fortified libc calls", re.search(r"\b__\w+_chk\b", symbols.replace("__stack_chk_fail", "")))


def installed_file(scratch, rel):
    root = install(scratch)
    return os.path.join(root, "usr", rel)


def test_desktop_entry():
    need("desktop-file-validate")
    with tempfile.TemporaryDirectory() as scratch:
        path = installed_file(scratch, f"share/applications/{APP_ID}.desktop")
        p = run(["desktop-file-validate", path], check_rc=False)
        out = (p.stdout + p.stderr).strip()
        if out:
            print(out)
        check("desktop-file-validate passes", p.returncode == 0 and not re.search(
            r"\b(error|warning):", out), out)
        text = read(path)
        icon = re.search(r"^Icon=(.*)$", text, re.M)
        icons = glob.glob(os.path.join(scratch, "usr/share/icons/hicolor/*/apps/*"))
        check("the entry's icon is installed", icon and any(
            os.path.splitext(os.path.basename(i))[0] == icon.group(1) for i in icons))


def test_metainfo():
    need("appstreamcli")
    with tempfile.TemporaryDirectory() as scratch:
        path = installed_file(scratch, f"share/metainfo/{APP_ID}.metainfo.xml")
        p = run(["appstreamcli", "validate", "--no-net", "--no-color", path], check_rc=False)
        out = (p.stdout + p.stderr).strip()
        print(out)
        problems = [ln for ln in out.splitlines() if re.match(r"\s*[EW]:", ln)]
        check("appstreamcli validate: no errors and no warnings",
              p.returncode == 0 and not problems, problems)
        root = ET.parse(path).getroot()
        check("the id", root.findtext("id") == APP_ID, root.findtext("id"))
        launchable = root.find("launchable")
        desktop = os.path.join(scratch, "usr/share/applications", launchable.text)
        check("launchable names the installed desktop entry", os.path.isfile(desktop),
              launchable.text)
        releases = [r.get("version") for r in root.iter("release")]
        check("the newest release is this version", releases[:1] == [VERSION], releases)
        shots = [i.text for i in root.iter("image")]
        missing = [u for u in shots if not u.startswith("https://") or not os.path.isfile(
            os.path.join(SOURCE, "docs", "screenshots", u.rsplit("/", 1)[-1]))]
        check("every screenshot is an https address of a file in docs/screenshots",
              shots and not missing, missing)
        try:
            from PIL import Image
        except ImportError:
            Image = None
            print("NOTE  python3-pil is missing: the screenshots' sizes are not looked at")
        if Image and not missing:
            wrong = []
            for image in root.iter("image"):
                name = image.text.rsplit("/", 1)[-1]
                with Image.open(os.path.join(SOURCE, "docs", "screenshots", name)) as pic:
                    if (str(pic.width), str(pic.height)) != (image.get("width"), image.get("height")):
                        wrong.append(f"{name} is {pic.width} x {pic.height}")
            check("the screenshots' sizes are the files' sizes", not wrong, wrong)
        langs = {e.get("{http://www.w3.org/XML/1998/namespace}lang") for e in root.iter("summary")}
        check("summary in English and Czech", langs == {None, "cs"}, langs)


def test_manpage():
    need("man", "lexgrog")
    with tempfile.TemporaryDirectory() as scratch:
        path = installed_file(scratch, "share/man/man6/tiberlund.6.gz")
        p = run(["lexgrog", path], check_rc=False)
        check("lexgrog finds the NAME line",
              p.returncode == 0 and "tiberlund - peg solitaire" in p.stdout, p.stdout + p.stderr)
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
        p = run(["man", "--warnings", "-l", path], env=env, check_rc=False)
        check("man --warnings: no warnings", p.returncode == 0 and not p.stderr.strip(),
              p.stderr.strip())
        for section in ("SYNOPSIS", "KEYS", "FILES", "EXIT STATUS"):
            check(f"the {section} section", re.search(rf"^{section}$", p.stdout, re.M))


def deb_file():
    debs = glob.glob(os.path.join(DEB_DIR, "tiberlund_*.deb"))
    return debs[0] if len(debs) == 1 else None


def test_deb():
    need("dpkg-deb", "dpkg-shlibdeps")
    shutil.rmtree(DEB_DIR, ignore_errors=True)
    os.makedirs(DEB_DIR)
    run([CPACK, "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-G", "DEB", "-B", DEB_DIR])
    deb = deb_file()
    if not check("cpack made one package", deb, os.listdir(DEB_DIR)):
        return
    field = lambda f: run(["dpkg-deb", "-f", deb, f]).stdout.strip()
    check("Package and Version", (field("Package"), field("Version")) == ("tiberlund", VERSION))
    check("Section games", field("Section") == "games", field("Section"))
    depends = field("Depends")
    check("Depends computed from the binary", all(
        re.search(rf"\b{d}\b", depends) for d in ("libc6", "libsdl2-2.0-0", "libvorbisfile3")),
        depends)
    recommends = [r.strip() for r in field("Recommends").split(",")]
    check("Recommends speech-dispatcher, without which speech is silent, and xdg-utils",
          "speech-dispatcher" in recommends and "xdg-utils" in recommends, recommends)
    # The game speaks SSIP to speech-dispatcher itself: no client library.
    check("Depends names no libspeechd", "libspeechd" not in depends, depends)
    listing = run(["dpkg-deb", "-c", deb]).stdout
    files = sorted(ln.split()[-1].lstrip(".") for ln in listing.splitlines()
                   if not ln.startswith("d"))
    want = expected_files("/usr", "games", "share/games/tiberlund")
    check("the package holds Debian's games layout", files == want,
          f"missing {sorted(set(want) - set(files))}, unexpected {sorted(set(files) - set(want))}")
    owners = {ln.split()[1] for ln in listing.splitlines()}
    check("every file belongs to root", owners == {"root/root"}, owners)
    shutil.rmtree(os.path.join(DEB_DIR, "_CPack_Packages"), ignore_errors=True)


def test_lintian():
    need("lintian")
    deb = deb_file()
    if not deb:
        raise Skip("no package was made (the deb check did not run)")
    p = run(["lintian", "--display-info", "--no-tag-display-limit", deb], check_rc=False)
    print(p.stdout.strip())
    tags = [ln for ln in p.stdout.splitlines() if re.match(r"[EW]: ", ln)]
    check("lintian: no errors and no warnings", not tags and p.returncode == 0,
          tags or p.stderr.strip())


CHECKS = {name[5:]: f for name, f in globals().items() if name.startswith("test_")}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CHECKS:
        sys.exit("usage: checks.py " + " | ".join(CHECKS))
    try:
        CHECKS[sys.argv[1]]()
    except Skip as why:
        print(f"SKIP  {why}")
        return SKIP
    return exit_code()


if __name__ == "__main__":
    sys.exit(main())
