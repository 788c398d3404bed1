#!/usr/bin/env python3
"""Typing in the sign-in dialog beside WebKitGTK's MiniBrowser, on the display this runs under.

Usage: keystrokes.py LAUNCHER MINIBROWSER

Both are started through WebKitWebDriver (the launcher with a fresh HOME, on its sign-in screen;
MiniBrowser on a plain page with a form of the same shape) and typed into with real X key events
(xdotool), as a user types. Printed:
- per key, the main-thread CPU time of the web process in the name and the password field, from
  /proc/PID/task/PID/schedstat over KEYS keys at KEY_DELAY, less what the same thread takes at rest
  over as long (median of COST_ROUNDS), and the launcher's cost over MiniBrowser's;
- under load (each program and its WebKit processes pinned to 2 cores, 3 busy loops on them), a name
  typed at 150 and at 100 ms a key followed at once by a click into the password field: how many of
  the name's letters land in the password field, as key events queued behind the page's work are
  overtaken by the click."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from startup import WebDriver, descendants, fresh_home, launcher_pid

KEYS = 30          # keys typed per field for the cost (the name field takes 32)
KEY_DELAY = 150    # ms between them: each key its own rendering update, as a user types
COST_ROUNDS = 3    # times each field is measured, alternating; the median is printed
FIELDS = {"login-username": "name", "login-password": "password"}
WORD = "zarnoklavye"
NAME = "DenizKaradeniz"
LOAD_DELAYS = (150, 100)
ROUNDS = 3         # names typed per delay under load
BUSY_LOOPS = 3
SETTLE = 3.0       # seconds for queued events and rendering to finish
REST = 6.0         # seconds at rest, no field focused, for the rate taken off the typing (two of the launcher's 3 s polls)
AFTER_KEYS = 0.3   # seconds after the last key for its rendering

# The same shape as the launcher's sign-in form: a dimmed page, a card, two labelled fields with an icon
# box, a check box, a button; nothing blurred, shadowed or animated.
PAGE = """<!doctype html><meta charset="utf-8"><title>typing</title>
<style>
html,body{margin:0;height:100%;background:#10141f;color:#e2e8f0;font:13px sans-serif}
.card{width:540px;margin:80px auto;padding:24px;border-radius:22px;background:#0c101a;border:1px solid #334155;
display:flex;flex-direction:column;gap:12px}
label{display:flex;flex-direction:column;gap:5px;font-size:11px;font-weight:700}
input[type=text],input[type=password]{height:40px;padding:0 40px 0 34px;border-radius:11px;font-size:13px;
background:#05080e;color:#e2e8f0;border:1px solid #334155;outline:none}
input:focus{border-color:#60a5fa}
button{height:42px;border-radius:11px;font-weight:800}
</style>
<div class="card">
<label>Kullanıcı Adı<input id="login-username" type="text" maxlength="32" spellcheck="false" placeholder="Zarno kullanıcı adın"></label>
<label>Şifre<input id="login-password" type="password" placeholder="Şifren"></label>
<label><span><input type="checkbox"> Beni Hatırla</span></label>
<button type="button">GİRİŞ YAP</button>
</div>"""

SIGN_IN_SHOWN = ("(() => { const e = document.getElementById('login-username'); return !!e && e.getClientRects().length > 0; })()"
                 " && document.readyState === 'complete' && !document.getElementById('splash-screen')")
# Where the page's viewport sits on the screen: the page notes the pointer's place once it moves.
TRACK_POINTER = ("window.__pointer = null; addEventListener('mousemove', (e) => { window.__pointer = [e.clientX, e.clientY]; },"
                 " { passive: true });")
CENTRE = ("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
          "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
CLEAR = "for (const id of ['login-username', 'login-password']) document.getElementById(id).value = '';"
VALUE = "return document.getElementById(arguments[0]).value;"


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, stdout=subprocess.DEVNULL)


def web_processes(pid):
    found = []
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip() == "WebKitWebProces":
                    found.append(p)
        except OSError:
            continue
    return found


def main_threads_ns(pids):
    """CPU time (ns) of the processes' main threads (the first field of schedstat): a program may keep a
    spare web process beside the page's, which costs nothing at rest."""
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/task/{p}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            continue
    return total


def pin(pids, cpus):
    for p in pids:
        subprocess.run(["taskset", "-a", "-p", "-c", ",".join(map(str, cpus)), str(p)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Window:
    """A started program with a sign-in form: its driver, its process and the screen places of its fields."""

    def __init__(self, driver, pid):
        self.driver, self.pid = driver, pid
        driver.run(TRACK_POINTER)
        # The page's place on the screen, from where the pointer lands inside it.
        probe = (800, 500)
        xdotool("mousemove", probe[0], probe[1])
        deadline = time.monotonic() + 10
        while (seen := driver.run("return window.__pointer;")) is None:
            if time.monotonic() > deadline:
                raise RuntimeError("the page never saw the pointer")
            xdotool("mousemove", probe[0] + 1, probe[1])
            time.sleep(0.1)
            probe = (probe[0] + 1, probe[1])
        self.offset = (probe[0] - seen[0], probe[1] - seen[1])

    def field(self, element_id):
        x, y = self.driver.run(CENTRE, [element_id])
        return x + self.offset[0], y + self.offset[1]

    def click(self, element_id):
        x, y = self.field(element_id)
        xdotool("mousemove", x, y, "click", 1)

    def per_key_ms(self, element_id):
        """Main-thread ms of the web process per key typed into the field, less its rate at rest (no caret)."""
        self.driver.run(CLEAR + "document.activeElement?.blur();")
        self.web = web_processes(self.pid)
        time.sleep(SETTLE)
        before, start = main_threads_ns(self.web), time.monotonic()
        time.sleep(REST)
        rest = (main_threads_ns(self.web) - before) / (time.monotonic() - start)
        self.click(element_id)
        time.sleep(1.0)
        text = (WORD * (KEYS // len(WORD) + 1))[:KEYS]
        before, start = main_threads_ns(self.web), time.monotonic()
        xdotool("type", "--delay", KEY_DELAY, text)
        # Until the page has every key, whatever queued behind its work.
        self.driver.wait_for(f"document.getElementById({element_id!r}).value === {text!r}", SETTLE * 10)
        time.sleep(AFTER_KEYS)
        spent = main_threads_ns(self.web) - before - rest * (time.monotonic() - start)
        return spent / KEYS / 1e6

    def wrong_field_letters(self, delay):
        """Letters of a name typed at `delay` ms a key that end in the password field after a click into it."""
        self.driver.run(CLEAR)
        self.click("login-username")
        time.sleep(1.0)
        xdotool("type", "--delay", delay, NAME)
        self.click("login-password")
        time.sleep(SETTLE)
        return len(self.driver.run(VALUE, ["login-password"]))


def start_launcher(launcher):
    home, env = fresh_home("zarno-bench-typing.", ZARNO_ACCELERATED_COMPOSITING="0")
    driver = WebDriver(env)
    try:
        driver.start(launcher)
        driver.wait_for("document.readyState === 'complete' && !document.getElementById('splash-screen')")
        driver.run("localStorage.setItem('zarno-eula-accepted', 'true'); window.__benchLeaving = true; location.reload();")
        driver.wait_for("!window.__benchLeaving && " + SIGN_IN_SHOWN)
        time.sleep(SETTLE)
        return Window(driver, launcher_pid(driver.proc.pid, launcher)), home
    except BaseException:
        driver.close()
        shutil.rmtree(home, ignore_errors=True)
        raise


def start_minibrowser(minibrowser, page):
    # Painted as the launcher paints without compositing.
    home, env = fresh_home("zarno-bench-typing-mini.", WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_GL="disable",
                           WEBKIT_DISABLE_DMABUF_RENDERER="1", WEBKIT_WEB_RENDER_DEVICE_FILE="/dev/null")
    driver = WebDriver(env)
    try:
        driver.start(minibrowser)
        driver.call("POST", f"/session/{driver.session}/url", {"url": "file://" + page})
        driver.wait_for("document.readyState === 'complete'")
        time.sleep(1.0)
        return Window(driver, launcher_pid(driver.proc.pid, minibrowser)), home
    except BaseException:
        driver.close()
        shutil.rmtree(home, ignore_errors=True)
        raise


def busy_loops(cpus):
    loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(BUSY_LOOPS)]
    for loop in loops:
        os.sched_setaffinity(loop.pid, cpus)
    return loops


def measure(window, label, cpus):
    """Prints and returns the program's per-key cost in each field (median of COST_ROUNDS, alternating the
    fields) and its wrong-field letters under load."""
    window.per_key_ms("login-username")  # a first round at rest after the start reads too low: not counted
    rounds = {field: [] for field in FIELDS}
    for _ in range(COST_ROUNDS):
        for field in FIELDS:
            rounds[field].append(window.per_key_ms(field))
    costs = {field: statistics.median(values) for field, values in rounds.items()}
    print(f"  {label:<12} per key: " + ", ".join(
        f"{FIELDS[field]} {costs[field]:5.1f} ms ({' '.join(f'{v:.1f}' for v in rounds[field])})" for field in FIELDS),
        flush=True)
    pin(descendants(window.pid), cpus)
    loops = busy_loops(cpus)
    try:
        wrong = {delay: [window.wrong_field_letters(delay) for _ in range(ROUNDS)] for delay in LOAD_DELAYS}
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
    print(f"  {label:<12} under load, letters of {NAME} in the password field: "
          + ", ".join(f"at {d} ms {' '.join(map(str, n))}" for d, n in wrong.items()), flush=True)
    return costs, wrong


def main():
    launcher, minibrowser = sys.argv[1], sys.argv[2]
    cpus = sorted(os.sched_getaffinity(0))[-2:]
    work = tempfile.mkdtemp(prefix="zarno-bench-typing-page.")
    page = os.path.join(work, "form.html")
    with open(page, "w") as f:
        f.write(PAGE)
    wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print(f"typing: main-thread CPU of the web process per key ({KEYS} keys at {KEY_DELAY} ms); under load on "
          f"cores {cpus[0]},{cpus[1]} with {BUSY_LOOPS} busy loops, a name of {len(NAME)} letters then a click "
          f"into the password field, {ROUNDS} times per delay", flush=True)
    costs = {}
    try:
        for label, start in (("launcher", lambda: start_launcher(launcher)),
                             ("MiniBrowser", lambda: start_minibrowser(minibrowser, page))):
            window, home = start()
            try:
                costs[label], _ = measure(window, label, cpus)
            finally:
                window.driver.close()
                shutil.rmtree(home, ignore_errors=True)
        print("  launcher / MiniBrowser per key: " + ", ".join(
            f"{name} {costs['launcher'][field] / max(costs['MiniBrowser'][field], 0.1):.1f}x" for field, name in FIELDS.items()))
    finally:
        wm.kill()
        wm.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
