#!/usr/bin/python3
"""The packages scripts/run.sh installs, on their own: enough to build and run
the game, and none that only the tests need.

scripts/run.sh asks scripts/setup.sh for its --play set alone. That set, with
what its packages depend on (as dpkg has them here), must hold every
pkg-config module the build asks for, the programs the build runs and every
shared library the built game loads; and it must hold none of the packages
the tests alone need, which the full set (scripts/test.sh's) adds.
"""
import os
import re
import subprocess
import sys

from e2e_support import BINARY, SKIP_CODE, SOURCE

TEST_ONLY = ["clang", "libgtest-dev", "googletest", "libbenchmark-dev", "lintian", "xvfb",
             "xdotool", "imagemagick", "openbox", "python3-aiosmtpd", "python3-pil",
             "python3-fonttools", "appstream", "desktop-file-utils", "speech-dispatcher"]


def packages(*flags):
    r = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "setup.sh"), *flags, "--list"],
                       capture_output=True, text=True, check=True)
    return r.stdout.split()


def installed_graph():
    """Every installed package's dependencies (all alternatives), what it
    provides, and the essential packages every Debian system has."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Status}\t${Pre-Depends}, "
                          "${Depends}\t${Provides}\t${Essential}\n"],
                         capture_output=True, text=True, check=True).stdout
    deps, providers, essential = {}, {}, []
    for line in out.splitlines():
        name, status, depends, provides, must = (line.split("\t") + ["", "", "", ""])[:5]
        if "install ok installed" not in status:
            continue
        if must == "yes":
            essential.append(name)
        deps[name] = [re.split(r"[\s(:]", d.strip())[0]
                      for group in depends.split(",") for d in group.split("|") if d.strip()]
        for p in provides.split(","):
            if p.strip():
                providers.setdefault(re.split(r"[\s(:]", p.strip())[0], []).append(name)
    return deps, providers, essential


def closure(names, deps, providers):
    seen, todo = set(), list(names)
    while todo:
        n = todo.pop()
        if n in seen:
            continue
        seen.add(n)
        todo.extend(deps.get(n, []))
        todo.extend(providers.get(n, []))
    return seen


def owner(path):
    """The package that installed `path` (through its real path too), or None."""
    real = os.path.realpath(path)
    merged = [p[len("/usr"):] for p in (path, real) if p.startswith("/usr/")]  # /usr merged
    for p in (path, real, *merged):
        r = subprocess.run(["dpkg-query", "-S", p], capture_output=True, text=True)
        if r.returncode == 0:
            return r.stdout.split(":")[0].split(",")[0].strip()
    return None


def build_modules():
    """The pkg-config modules the game's build asks for (not the tests')."""
    mods = []
    for f in ("CMakeLists.txt", os.path.join("cmake", "Assets.cmake")):
        text = open(os.path.join(SOURCE, f)).read()
        for m in re.finditer(r"pkg_check_modules\(\s*\w+\s+REQUIRED\s+IMPORTED_TARGET\s+([^)]*)\)",
                             text):
            mods += m.group(1).split()
    return mods


def main():
    if subprocess.run(["which", "dpkg-query"], capture_output=True).returncode != 0:
        print("SKIP: no dpkg here")
        return SKIP_CODE
    checks = []

    def check(name, ok, detail=""):
        checks.append(ok)
        print(("PASS  " if ok else "FAIL  ") + name + ("" if ok else f": {detail}"))

    run_sh = open(os.path.join(SOURCE, "scripts", "run.sh")).read()
    calls = re.findall(r"scripts/setup\.sh([^\n]*)", run_sh)
    check("run.sh asks setup.sh for the playing set alone",
          calls and all("--play" in c for c in calls), repr(calls))

    play, full = packages("--play"), packages()
    check("the playing set is part of the full one", set(play) <= set(full),
          sorted(set(play) - set(full)))
    check("the playing set holds nothing only the tests need",
          not set(play) & set(TEST_ONLY), sorted(set(play) & set(TEST_ONLY)))
    check("the full set adds what the tests need", set(TEST_ONLY) <= set(full),
          sorted(set(TEST_ONLY) - set(full)))

    deps, providers, essential = installed_graph()
    missing = [p for p in play if p not in deps]
    if missing:
        print(f"SKIP: packages of the playing set are not installed here: {missing}")
        return SKIP_CODE
    have = closure(play + essential, deps, providers)

    for mod in build_modules():
        pc = subprocess.run(["pkg-config", "--path", mod], capture_output=True, text=True).stdout.strip()
        pkg = owner(pc) if pc else None
        check(f"the build's module {mod} comes with the playing set", pkg in have,
              f"{pc or 'not found'} from {pkg}")
    for tool in ("cmake", "c++", "cc", "pkg-config", "make", "gzip"):
        path = subprocess.run(["which", tool], capture_output=True, text=True).stdout.strip()
        pkg = owner(path) if path else None
        check(f"the build's {tool} comes with the playing set", pkg in have,
              f"{path or 'not found'} from {pkg}")
    if BINARY and os.path.exists(BINARY):
        ldd = subprocess.run(["ldd", BINARY], capture_output=True, text=True).stdout
        libs = re.findall(r"=>\s+(/\S+)", ldd)
        strays = {}
        for lib in libs:
            pkg = owner(lib)
            if pkg not in have:
                strays[lib] = pkg
        check(f"the {len(libs)} libraries the game loads come with the playing set", not strays,
              strays)
    print(f"{sum(checks)} passed, {len(checks) - sum(checks)} failed")
    return 0 if all(checks) else 1


if __name__ == "__main__":
    sys.exit(main())
