#!/usr/bin/env python3
"""CPU of the launcher at rest, screen by screen, on the display this runs under.

Usage: idle.py LAUNCHER

The launcher is started through WebKitWebDriver with a fresh HOME and no reachable database or network.
Each screen is opened by the page's own controls (the agreement and the sign-in screen of a first start,
then, signed in from a stored session, every view, settings pane, drawer and dialog, dialogs over the accounts
pane and, last, the sign-in screen after signing out there), left to settle, and
then left alone for REST seconds: the CPU time the launcher and its WebKit processes took meanwhile
(user and system, from /proc) is printed as a share of one core. A screen whose 3D figure moves prints a
second line with that figure paused, so what the figure costs stays visible."""

import base64
import os
import shutil
import struct
import sys
import time
import zlib

from startup import ESCAPE, SIGNED_IN, WebDriver, descendants, fresh_home, launcher_pid

REST = 10.0    # seconds at rest per screen
SETTLE = 5.0   # seconds for a screen's entrance animations, first loads and 3D set-up before the rest
TICKS = os.sysconf("SC_CLK_TCK")

HOME_TAB = "document.querySelector('.nav-tab[data-tab=\"home\"]').click();"


def tab(name):
    return f"document.querySelector('.nav-tab[data-tab=\"{name}\"]').click();"


def settings_pane(name):
    return tab("settings") + f"document.querySelector('.zarno-set-item[data-settab=\"{name}\"]').click();"


def click(element_id):
    return f"document.getElementById('{element_id}').click();"


SHOWCASE_PAUSE = "zarno.homeState.showcase.renderPaused = true;"
# The profile view as a signed-in player sees it: without a reachable database the profile stays locked and
# its tab returns to the home view, so the view is shown directly.
PROFILE = "zarno.showView('profile'); zarno.syncSkinViewersActiveState();"
ACCOUNT_FIGURE_PAUSE = "zarno.sessionState.accountsPaneViewer.renderPaused = true;"

# (screen, script that opens it, script that pauses its moving figure or None, script that leaves it)
SIGNED_IN_SCREENS = (
    [("home", HOME_TAB, None, ""),
     ("versions", tab("versions"), None, HOME_TAB),
     ("servers", tab("servers"), None, HOME_TAB),
     ("profile", PROFILE, SHOWCASE_PAUSE, HOME_TAB)]
    + [(f"settings: {pane}", settings_pane(pane), ACCOUNT_FIGURE_PAUSE if pane == "accounts" else None, HOME_TAB)
       for pane in ("general", "accounts", "minecraft", "ram", "storage", "apis", "devopts", "hud", "language",
                    "changelog")]
    + [("friends drawer", click("friends-toggle-btn"), None, click("friends-toggle-btn")),
       ("shoutbox drawer", click("shoutbox-toggle-btn"), None, click("shoutbox-toggle-btn")),
       ("gallery: skins", "zarno.openGalleryDrawer('skins');", None, "zarno.closeDrawer('gallery-drawer');"),
       ("gallery: screenshots", "zarno.openGalleryDrawer('screenshots');", None, "zarno.closeDrawer('gallery-drawer');"),
       ("performance drawer", click("perf-header-pill"), None, click("perf-drawer-close-btn")),
       ("account menu", click("account-dropdown-btn"), None, ESCAPE),
       ("account manager", "zarno.openAccountManagerModal();", None, click("account-manager-close-btn")),
       ("sso dialog", "zarno.openWebSsoModal();", None, click("web-sso-close-btn")),
       ("add version dialog", tab("versions") + click("btn-add-version-modal"), None,
        click("close-add-version-modal") + HOME_TAB),
       ("mods manager", "zarno.openModManagerModal({ id: '1.21.4', type: 'Sodium', name: 'Sodium PvP', "
                        "uuid: 'inst_idle0001' });", None, click("mods-manager-close") + HOME_TAB),
       ("play statistics", click("home-playtime-chip-btn"), None, click("playtime-stats-close-btn")),
       ("log console", "zarno.openLogConsoleModal();", None, click("log-console-close-btn"))]
    # Dialogs over the accounts pane, whose figure turns while it can be seen.
    + [(f"{name} over the accounts pane", settings_pane("accounts") + open_script, None, close + HOME_TAB)
       for name, open_script, close in (
           ("account manager", "zarno.openAccountManagerModal();", click("account-manager-close-btn")),
           ("log console", "zarno.openLogConsoleModal();", click("log-console-close-btn")),
           ("sso dialog", "zarno.openWebSsoModal();", click("web-sso-close-btn")))]
    # Last, as it ends the session: the sign-in screen brought over the accounts pane by signing out.
    + [("sign-in after sign-out from the accounts pane", settings_pane("accounts") + click("logout-btn-home"), None, "")])

SHOWN = ("(() => { const e = document.getElementById(arguments[0]); return !!e && e.getClientRects().length > 0 && "
         "getComputedStyle(e).display !== 'none'; })()")
STARTED = "document.readyState === 'complete' && !document.getElementById('splash-screen')"
# Left, a screen leaves nothing open: a dialog or drawer still shown would stand over the screens after it.
NOTHING_OPEN = ("[...document.querySelectorAll('.modal-overlay, .account-popover')].every((e) => getComputedStyle(e).display === 'none')"
                " && !document.querySelector('.side-drawer.active, .side-drawer.is-open')")


def skin_png():
    """A 64 x 64 skin as a data address, so that the signed-in figures have a skin to show offline."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([40, 120, 200, 255]) * 64 for _ in range(64))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 64, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return "data:image/png;base64," + base64.b64encode(png).decode()


def cpu_ticks(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total


def rest_cpu(pid):
    """Share of one core (percent) the launcher's processes took over REST seconds of rest."""
    time.sleep(SETTLE)
    before, started = cpu_ticks(pid), time.monotonic()
    time.sleep(REST)
    return 100.0 * (cpu_ticks(pid) - before) / TICKS / (time.monotonic() - started)


def shown(driver, element_id, timeout=60):
    driver.wait_for(SHOWN.replace("arguments[0]", repr(element_id)), timeout)


def record(results, name, cpu):
    results.append((name, cpu))
    print(f"  {name:<46} " + ("-" if cpu is None else f"{cpu:6.1f} %"), flush=True)


def measure(driver, pid, name, open_script, pause_script, leave_script, results):
    try:
        driver.run(open_script)
        record(results, name, rest_cpu(pid))
        if pause_script:
            driver.run(pause_script)
            record(results, name + ", figure paused", rest_cpu(pid))
        if leave_script:
            driver.run(leave_script)
            driver.wait_for(NOTHING_OPEN, 10)
    except RuntimeError as error:
        record(results, name, None)
        print(f"idle: {name}: {error}", file=sys.stderr)


def main():
    launcher = sys.argv[1]
    home, env = fresh_home("zarno-bench-idle.")
    driver = WebDriver(env)
    results = []
    print(f"CPU at rest over {REST:.0f} s per screen (launcher and its WebKit processes, % of one core)", flush=True)
    try:
        driver.start(launcher)
        driver.wait_for(STARTED)
        pid = launcher_pid(driver.proc.pid, launcher)
        shown(driver, "eula-overlay")
        measure(driver, pid, "agreement", "", None, "", results)
        accept = click("eula-accept-checkbox") + click("eula-confirm-btn")
        driver.run(accept)
        shown(driver, "login-username")
        measure(driver, pid, "sign-in", "", None, "", results)
        driver.run("localStorage.clear(); for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);"
                   "window.__benchLeaving = true; location.reload();", [dict(SIGNED_IN, **{"zarno-custom-skin": skin_png()})])
        driver.wait_for("!window.__benchLeaving && " + STARTED)
        driver.load_test_hook()
        for screen in SIGNED_IN_SCREENS:
            measure(driver, pid, *screen, results)
    finally:
        driver.close()
        shutil.rmtree(home, ignore_errors=True)
    still = [cpu for name, cpu in results if cpu is not None and name not in ("profile", "settings: accounts")]
    if still:
        print(f"  {'highest where nothing moves':<46} {max(still):6.1f} %")


if __name__ == "__main__":
    main()
