#!/usr/bin/python3
"""End to end: the browser gets nothing of the game's but the standard streams.

The game runs with its music and fonts open; the maker's logo on the about page
starts a stand-in xdg-open that lists the descriptors it was started with. Only
0, 1 and 2 may be there: not the music, the counter font, the system fonts, the
X connection or anything else the game holds.
"""
import os
import sys
import tempfile

from e2e_support import CROSS_ICON, Run, main, menu_entry, wait_for

PANEL = (35, 55)
PAGE_AT = (PANEL[0] - 13, PANEL[1] - 8)
ABOUT_BOX = (13, 8, 13 + 374, 8 + 354)
ABOUT_SKIP = [(PANEL[0] + 336, PANEL[1] + 8, 20, 20)]
MAKER_LOGO = (PANEL[0] + 8 + 96, PANEL[1] + 48 + 32)

LISTER = """#!/usr/bin/python3
import os
fds = []
for name in os.listdir("/proc/self/fd"):
    try:
        fds.append((int(name), os.readlink("/proc/self/fd/" + name)))
    except OSError:
        pass  # the listing's own descriptor, closed by now
with open({record!r} + ".part", "w") as f:
    f.writelines(f"{{fd}} {{target}}\\n" for fd, target in sorted(fds))
os.rename({record!r} + ".part", {record!r})
"""


def browser_inherits_nothing(checks):
    with tempfile.TemporaryDirectory(prefix="tiberlund-opener-") as bindir:
        record = os.path.join(bindir, "fds.txt")
        opener = os.path.join(bindir, "xdg-open")
        with open(opener, "w") as f:
            f.write(LISTER.format(record=record))
        os.chmod(opener, 0o755)
        path = bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        with Run(env={"PATH": path}) as run:
            run.click(CROSS_ICON)  # the counters show: the counter font is open
            run.click(menu_entry("about"))
            run.wait_shows("about", PAGE_AT, ABOUT_BOX, ABOUT_SKIP)
            run.click(MAKER_LOGO)
            wait_for(lambda: os.path.exists(record), timeout=5)
            listing = open(record).read() if os.path.exists(record) else ""
            fds = [int(line.split()[0]) for line in listing.splitlines()]
            checks.check("the opener ran", bool(listing), run.stderr())
            checks.check("the opener gets the standard streams alone", fds == [0, 1, 2],
                         listing.replace("\n", "; "))
            checks.check("the game goes on", run.game.poll() is None, run.stderr())


NO_BROWSER = """#!/bin/sh
echo "xdg-open: no method available for opening '$1'" >&2
echo "/usr/bin/xdg-open: 882: www-browser: not found" >&2
exit 3
"""


def no_browser_shows_a_note(checks):
    """A desktop with no browser: the logo's link shows a note, and the
    terminal stays quiet."""
    from test_send_e2e import TRACE, wait_note
    with tempfile.TemporaryDirectory(prefix="tiberlund-opener-") as bindir:
        opener = os.path.join(bindir, "xdg-open")
        with open(opener, "w") as f:
            f.write(NO_BROWSER)
        os.chmod(opener, 0o755)
        path = bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        with Run(env={"PATH": path, **TRACE}) as run:
            run.click(CROSS_ICON)
            run.click(menu_entry("about"))
            run.wait_shows("about", PAGE_AT, ABOUT_BOX, ABOUT_SKIP)
            run.click(MAKER_LOGO)
            told = wait_note(run, "Odkaz nelze otevřít")
            checks.check("a note says the link cannot be opened", told[-1:] == ["Odkaz nelze otevřít"],
                         repr(told))
            said = [line for line in run.stderr().splitlines()
                    if not line.startswith("tiberlund-trace")]
            checks.check("the terminal stays quiet", said == [], repr(said[:5]))
            checks.check("the game goes on", run.game.poll() is None, run.stderr()[-300:])


if __name__ == "__main__":
    sys.exit(main([browser_inherits_nothing, no_browser_shows_a_note]))
