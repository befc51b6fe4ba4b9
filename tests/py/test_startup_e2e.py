"""Starting the game where it cannot show a window: a clear one-line message
on stderr that names the display it could not open, and a non-zero exit,
never a crash or a hang, and no other library's message."""
import os
import subprocess
import sys
import tempfile

from e2e_support import SKIP_CODE

BINARY = os.path.abspath(os.environ["TIBERLUND_BINARY"]) if os.environ.get("TIBERLUND_BINARY") else ""


def run(env_changes):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER")}
    env.update(env_changes)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    with tempfile.TemporaryDirectory() as work:
        return subprocess.run([BINARY], cwd=work, env=env, capture_output=True, text=True,
                              timeout=30)


def main():
    if not BINARY or not os.path.exists(BINARY):
        print("SKIP: TIBERLUND_BINARY is not set or missing")
        return SKIP_CODE
    runtime = tempfile.gettempdir()
    unset = "no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are not set)"
    x = 'cannot open the X display ":987" (DISPLAY)'
    cases = [
        ("no DISPLAY at all", {"XDG_RUNTIME_DIR": runtime}, unset),
        ("no DISPLAY and no XDG_RUNTIME_DIR", {}, unset),
        ("a DISPLAY nobody serves", {"DISPLAY": ":987"}, x),
        ("a DISPLAY nobody serves, with XDG_RUNTIME_DIR", {"DISPLAY": ":987",
                                                          "XDG_RUNTIME_DIR": runtime}, x),
        ("a DISPLAY and a WAYLAND_DISPLAY nobody serves",
         {"DISPLAY": ":987", "WAYLAND_DISPLAY": "wayland-987", "XDG_RUNTIME_DIR": runtime},
         x + ', nor the Wayland display "wayland-987" (WAYLAND_DISPLAY)'),
    ]
    passed = failed = 0
    for what, env, why in cases:
        r = run(env)
        lines = r.stderr.splitlines()
        ok = r.returncode > 0 and lines == [f"tiberlund: cannot open the display: {why}"]
        print(("PASS" if ok else "FAIL") + f": {what}: exit {r.returncode}, {lines}")
        passed, failed = passed + ok, failed + (not ok)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
