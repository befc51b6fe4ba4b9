"""Starting the game where it cannot show a window: a clear one-line message
on stderr and a non-zero exit, never a crash or a hang."""
import os
import subprocess
import sys
import tempfile

from e2e_support import SKIP_CODE

BINARY = os.path.abspath(os.environ["TIBERLUND_BINARY"]) if os.environ.get("TIBERLUND_BINARY") else ""


def run(env_changes):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(env_changes)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    with tempfile.TemporaryDirectory() as work:
        return subprocess.run([BINARY], cwd=work, env=env, capture_output=True, text=True,
                              timeout=30)


def main():
    if not BINARY or not os.path.exists(BINARY):
        print("SKIP: TIBERLUND_BINARY is not set or missing")
        return SKIP_CODE
    cases = [
        ("no DISPLAY at all", {"XDG_RUNTIME_DIR": tempfile.gettempdir()}),
        ("a DISPLAY nobody serves", {"DISPLAY": ":987"}),
    ]
    passed = failed = 0
    for what, env in cases:
        r = run(env)
        lines = [l for l in r.stderr.splitlines() if l.startswith("tiberlund:")]
        ok = r.returncode > 0 and len(lines) == 1 and \
            "cannot open the display" in lines[0]
        print(("PASS" if ok else "FAIL") + f": {what}: exit {r.returncode}, {lines}")
        passed, failed = passed + ok, failed + (not ok)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
