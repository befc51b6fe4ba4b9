#!/usr/bin/python3
"""End to end: the menu of the real game under Xvfb.

The MENU button opens and closes the menu; the flags switch its entries between
Czech and English; help opens with the Czech page, its British flag turns to the
English page and its close picture shuts it; About shows the about page; the
menu's last entry ends the program with exit code 0. The maker's logo on the
about page hands the maker's address to xdg-open.
"""
import os
import sys
import tempfile

from e2e_support import (CROSS_ICON, CZECH_FLAG, ENGLISH_FLAG, MENU_AT, MENU_BUTTON, Run, main,
                         match, menu_entry, picture, setting, wait_for)

CZECH_MENU = ["menu_novahra", "menu_napoveda", "menu_hiskore", "menu_about", "menu_konec"]
ENGLISH_MENU = ["menu_newgame", "menu_help", "menu_hiscore", "menu_about", "menu_quit"]
SAVE_BUTTON_AT = (411, 186)

PANEL = (35, 55)  # help and about
PAGE_AT = (PANEL[0] - 13, PANEL[1] - 8)  # their pages start above and left of them


def panel_box(width, height=354):
    """The part of a page that its panel shows, in the page's coordinates."""
    return (13, 8, 13 + width, 8 + height)


def at_panel(x, y, w, h):
    return (PANEL[0] + x, PANEL[1] + y, w, h)


PANEL_RECT = (PANEL[0], PANEL[1], 366, 354)
HELP_BOX = panel_box(366)
HELP_SKIP = [at_panel(304, 72, 46, 29), at_panel(304, 32, 46, 29), at_panel(336, 8, 20, 20)]
BRITISH_FLAG = (PANEL[0] + 304 + 23, PANEL[1] + 32 + 14)
HELP_CLOSE = (PANEL[0] + 336 + 10, PANEL[1] + 8 + 10)
ABOUT_BOX = panel_box(374)
ABOUT_SKIP = [at_panel(336, 8, 20, 20)]
ABOUT_CLOSE = HELP_CLOSE
MAKER_LOGO = (PANEL[0] + 8 + 96, PANEL[1] + 48 + 32)


def menu_shares(run):
    """The share of each entry's picture, Czech and English, seen at its row."""
    shot = run.shot()
    rows = []
    for row, (cz, en) in enumerate(zip(CZECH_MENU, ENGLISH_MENU)):
        at = (MENU_AT[0], MENU_AT[1] + 21 * row)
        rows.append((match(shot, at, picture(cz), step=1), match(shot, at, picture(en), step=1)))
    return rows


def menu_is(shares, language):
    """Whether every row shows its entry in `language` ("cz", "en"), or no row any (None)."""
    if language is None:
        return all(max(cz, en) < 0.5 for cz, en in shares)
    index = 0 if language == "cz" else 1
    return all(pair[index] >= 0.98 for pair in shares)


def wait_menu(run, language):
    """Waits for the menu in `language`; gives (reached, the last shares)."""
    last = [menu_shares(run)]

    def ready():
        last[0] = menu_shares(run)
        return menu_is(last[0], language)
    return bool(wait_for(ready, timeout=5, step=0.1)), last[0]


def shares_text(shares):
    return ", ".join(f"{cz:.2f}/{en:.2f}" for cz, en in shares)


def menu_language_help_about_quit(checks):
    with Run() as run:
        run.click(CROSS_ICON)
        ok, shares = wait_menu(run, "cz")
        checks.check("the menu shows its Czech entries after the board choice", ok,
                     shares_text(shares))

        run.click(MENU_BUTTON)
        ok, shares = wait_menu(run, None)
        checks.check("MENU closes the menu", ok, shares_text(shares))
        run.click(MENU_BUTTON)
        ok, shares = wait_menu(run, "cz")
        checks.check("MENU opens it again", ok, shares_text(shares))

        run.click(ENGLISH_FLAG)
        ok, shares = wait_menu(run, "en")
        checks.check("the British flag shows the English entries", ok, shares_text(shares))
        seen = match(run.shot(), SAVE_BUTTON_AT, picture("save_en"), step=1)
        checks.check("the British flag shows the English save-score button", seen >= 0.98,
                     f"{seen:.2f}")
        run.click(CZECH_FLAG)
        ok, shares = wait_menu(run, "cz")
        checks.check("the Czech flag brings the Czech entries back", ok, shares_text(shares))
        seen = match(run.shot(), SAVE_BUTTON_AT, picture("save_cz"), step=1)
        checks.check("the Czech flag brings the Czech save-score button back", seen >= 0.98,
                     f"{seen:.2f}")

        under_panels = run.shot()  # the board where help and about will lie
        run.click(menu_entry("help"))
        seen = run.wait_shows("help_cz", PAGE_AT, HELP_BOX, HELP_SKIP)
        checks.check("Napoveda opens help on the Czech page", seen >= 0.98, f"{seen:.2f}")
        run.click(BRITISH_FLAG)
        seen = run.wait_shows("help_en", PAGE_AT, HELP_BOX, HELP_SKIP)
        checks.check("the help's British flag turns to the English page", seen >= 0.98,
                     f"{seen:.2f}")
        run.click(HELP_CLOSE)
        alike = run.wait_like(under_panels, PANEL_RECT)
        checks.check("the help's close picture shuts it: the board shows again", alike >= 0.98,
                     f"{alike:.2f} of the board")

        run.click(menu_entry("about"))
        seen = run.wait_shows("about", PAGE_AT, ABOUT_BOX, ABOUT_SKIP)
        checks.check("About shows the about page", seen >= 0.98, f"{seen:.2f}")
        run.click(ABOUT_CLOSE)
        alike = run.wait_like(under_panels, PANEL_RECT)
        checks.check("the about page's close picture shuts it: the board shows again",
                     alike >= 0.98, f"{alike:.2f} of the board")

        run.click(menu_entry("quit"))
        code = run.wait_exit(10)
        checks.check("Konec ends the program with exit code 0", code == 0,
                     f"exit code {code}; {run.stderr()}")


def maker_logo_opens_address(checks):
    address = setting("makerPageAddress")
    with tempfile.TemporaryDirectory(prefix="tiberlund-opener-") as bindir:
        record = os.path.join(bindir, "opened.txt")
        opener = os.path.join(bindir, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\n"
                    f"for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '{record}.part'\n"
                    f"mv '{record}.part' '{record}'\n")
        os.chmod(opener, 0o755)
        path = bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        with Run(env={"PATH": path}) as run:
            run.click(CROSS_ICON)
            run.click(menu_entry("about"))
            run.wait_shows("about", PAGE_AT, ABOUT_BOX, ABOUT_SKIP)
            run.click(MAKER_LOGO)
            wait_for(lambda: os.path.exists(record), timeout=5)
            got = open(record).read() if os.path.exists(record) else None
            checks.check("the maker's logo runs xdg-open with the maker's address alone",
                         got == address + "\n", f"xdg-open got {got!r}, expected {address!r}")
            checks.check("the game goes on after opening the address", run.game.poll() is None,
                         run.stderr())


if __name__ == "__main__":
    sys.exit(main([menu_language_help_about_quit, maker_logo_opens_address]))
