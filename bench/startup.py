#!/usr/bin/env python3
"""Start-up of the launcher beside WebKitGTK's MiniBrowser, on the display this runs under.

Usage: startup.py LAUNCHER MINIBROWSER RUNS

Each run starts the launcher with a fresh HOME and then MiniBrowser on a small local page. Both are
watched on screenshots of a strip at the bottom of their window, one that the native splash never
covers, by the same rules: a window counts as painted when the strip stops being one flat colour,
and its first screen as shown when the strip first looks as it does 10 s after start (the
launcher's in-page splash is flat there and fades into the screen beneath). The launcher reports its
own moments on standard error when ZARNO_STARTUP_TIMES is set. PSS is summed over the program and
all its descendants (the WebKit processes) 10 s after start; "alone" is the same group's memory
counted as if no other program shared its libraries (see alone_mb), which other work on the machine
does not move.

Then one more launcher, started through WebKitWebDriver, signs in (stored session, no server), rests,
goes TOURS times through its views, drawers and dialogs by clicking the page's own controls, and
rests again: its memory after start and after the tours shows what left views keep."""

import array
import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SCREEN_W, SCREEN_H = 1600, 1000
WINDOW_W, WINDOW_H = 1280, 720  # the launcher's window, centred on the screen
STRIP = 60                       # rows at the bottom of a window, below the splash
PSS_AFTER = 10.0
PAINT_TIMEOUT = 30.0
SHOWN_TOLERANCE = 1.5  # mean difference per sampled byte from the settled strip, of 255
SAMPLE_STRIDE = 16     # every 4th pixel, one channel: enough to tell a screen from a fade

PAGE = """<!doctype html><meta charset="utf-8"><title>bench</title>
<style>html,body{margin:0;height:100%;background:linear-gradient(#0b0e14,#1d3b66);color:#dfe8f5;
font:16px sans-serif}p{position:fixed;bottom:8px;left:20px;margin:0}</style>
<h1 style="margin:20px">Zarno</h1><p>MiniBrowser start-up page, a line of text near the bottom.</p>"""


def now_ms():
    return time.monotonic() * 1000.0


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                           ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_display = None


def grab(x, y, w, h):
    """The screen rectangle's pixels, 4 bytes each (XGetImage of the root window: cheap enough to poll)."""
    global _display
    if _display is None:
        _display = _x11.XOpenDisplay(None)
    image = _x11.XGetImage(_display, _x11.XDefaultRootWindow(_display), x, y, w, h, 0xFFFFFF, 2)  # ZPixmap
    if not image:
        return b""
    img = image.contents
    rows = [ctypes.string_at(img.data + r * img.bytes_per_line, w * 4) for r in range(h)]
    _x11.XFree(img.data)
    _x11.XFree(ctypes.cast(image, ctypes.c_void_p))
    return b"".join(rows)


def has_content(pixels, w):
    """More than one colour in the strip: an empty window (or no window) is flat."""
    if not pixels:
        return False
    first = pixels[:4] * w
    row = w * 4
    return any(pixels[i:i + row] != first for i in range(0, len(pixels), row))


def difference(a, b):
    """Mean absolute difference of the sampled bytes of two strips."""
    sa, sb = a[::SAMPLE_STRIDE], b[::SAMPLE_STRIDE]
    return sum(abs(x - y) for x, y in zip(sa, sb)) / max(1, len(sa))


def first_shown(frames):
    """The moment of the first strip that looks like the last one (frames: (ms, pixels), in order)."""
    if not frames:
        return None
    settled = frames[-1][1]
    return next(t for t, pixels in frames if difference(pixels, settled) <= SHOWN_TOLERANCE)


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def pss_mb(pids):
    total = 0
    parts = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                kb = int(re.search(r"^Pss:\s+(\d+)", f.read(), re.M).group(1))
            with open(f"/proc/{p}/comm") as f:
                name = f.read().strip()
        except (OSError, AttributeError):
            continue
        total += kb
        parts[name] = parts.get(name, 0) + kb
    return total / 1024.0, {k: round(v / 1024.0) for k, v in parts.items()}


_MAPPING = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$")
_PFN_MASK = (1 << 55) - 1


def alone_mb(pids):
    """Memory of the processes as if nothing else ran: PSS moves with every other program that maps
    the same libraries (another WebKit program halves the share of libwebkit2gtk's pages), so this
    counts each physical page of a file or shared mapping once over the group (page frame numbers
    from /proc/PID/pagemap, readable by root only) and private memory by its PSS. None when the
    frame numbers cannot be read."""
    frames, private_kb = set(), 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps") as f:
                smaps = f.read().splitlines()
            pagemap = open(f"/proc/{p}/pagemap", "rb")
        except OSError:
            continue
        with pagemap:
            mapping = None
            for line in smaps:
                m = _MAPPING.match(line)
                if m:
                    mapping = (int(m.group(1), 16), int(m.group(2), 16), m.group(3))
                elif line.startswith("Pss:") and int(line.split()[1]) > 0:
                    start, end, name = mapping
                    if not name.startswith("/"):
                        private_kb += int(line.split()[1])
                        continue
                    pagemap.seek(start // 4096 * 8)
                    entries = array.array("Q")
                    entries.frombytes(pagemap.read((end - start) // 4096 * 8))
                    present = [e & _PFN_MASK for e in entries if e >> 63]
                    if present and not any(present):
                        return None
                    frames.update(present)
    return (private_kb + len(frames) * 4) / 1024.0


def stop(proc):
    pids = descendants(proc.pid)
    for p in reversed(pids):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    proc.wait()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def watch(argv, env, strip, window_of=None):
    """Starts argv; returns (start, painted ms, shown ms, stderr text, pss MB, pss parts, alone MB),
    moments measured from the start. The strip is watched until the memory is read; only its
    changes are kept."""
    err = tempfile.TemporaryFile()
    start = now_ms()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
    painted, pss, parts, alone, frames = None, None, {}, None, []
    while proc.poll() is None:
        elapsed = now_ms() - start
        if pss is None and elapsed >= PSS_AFTER * 1000:
            pids = descendants(proc.pid)
            pss, parts = pss_mb(pids)
            alone = alone_mb(pids)
        if pss is not None and (painted is not None or elapsed >= PAINT_TIMEOUT * 1000):
            break
        if strip is None and window_of:
            strip = window_of()
        if strip:
            pixels = grab(*strip)
            if painted is None and has_content(pixels, strip[2]):
                painted = now_ms() - start
            if painted is not None and (not frames or frames[-1][1] != pixels):
                frames.append((now_ms() - start, pixels))
        time.sleep(0.02)
    stop(proc)
    err.seek(0)
    return start, painted, first_shown(frames), err.read().decode(errors="replace"), pss, parts, alone


def fresh_home(prefix, **settings):
    """A new HOME and the launcher's environment in it: its own runtime folder and local API port, and a
    database address nobody answers."""
    home = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
               PORT=str(free_port()), DB_HOST="127.0.0.1", DB_PORT=str(free_port()), **settings)
    env.pop("USERPROFILE", None)
    env.pop("APPDATA", None)
    return home, env


def run_launcher(launcher):
    home, env = fresh_home("zarno-bench-startup.", ZARNO_STARTUP_TIMES="1")
    x, y = (SCREEN_W - WINDOW_W) // 2, (SCREEN_H - WINDOW_H) // 2
    strip = (x, y + WINDOW_H - STRIP, WINDOW_W, STRIP)
    try:
        start, _, shown, err, pss, parts, alone = watch([launcher], env, strip)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    moments = {}
    for m in re.finditer(r"^startup-time (\S+) (\d+)$", err, re.M):
        moments.setdefault(m.group(1), float(m.group(2)) - start)
    return {"splash": moments.get("splash"), "window": moments.get("window"), "ready": moments.get("page-ready"),
            "shown": shown, "pss": pss, "parts": parts, "alone": alone}


def minibrowser_window():
    """The bottom strip of MiniBrowser's window once it is mapped."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "MiniBrowser", "getwindowgeometry",
                          "--shell"], capture_output=True, text=True, check=False).stdout
    vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    if not {"X", "Y", "WIDTH", "HEIGHT"} <= vals.keys():
        return None
    x, y, w, h = (int(vals[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    w = min(w, SCREEN_W - x)
    h = min(h, SCREEN_H - y)
    return (x, y + h - STRIP, w, STRIP) if w > 0 and h > STRIP * 3 else None


def run_minibrowser(minibrowser, page):
    home = tempfile.mkdtemp(prefix="zarno-bench-mini.")
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_CONFIG_HOME=os.path.join(home, ".config"))
    try:
        _, painted, _, _, pss, parts, alone = watch([minibrowser, "file://" + page], env, None, minibrowser_window)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return {"painted": painted, "pss": pss, "parts": parts, "alone": alone}


# The tour: every view, drawer and dialog a player opens, by clicking the page's own controls.
TOURS = 5
TOUR_DWELL = 0.7  # seconds on each stop: long enough for a view to load and draw
TOUR_REST = 10.0  # seconds of rest before each memory reading
SIGNED_IN = {"zarno-eula-accepted": "true",
             "zarno-session": '{"username":"Deniz","token":"tok","credits":"250","isOffline":false}'}
ESCAPE = "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));"
SETTINGS_PANES = ["general", "accounts", "minecraft", "ram", "storage", "apis", "devopts", "hud", "language",
                  "changelog"]
TOUR = ([f"document.querySelector('.nav-tab[data-tab=\"{tab}\"]').click();"
         for tab in ("home", "versions", "servers", "profile", "settings")]
        + [f"document.querySelector('.zarno-set-item[data-settab=\"{pane}\"]').click();" for pane in SETTINGS_PANES]
        + ["document.querySelector('.nav-tab[data-tab=\"home\"]').click();",
           "document.getElementById('friends-toggle-btn').click();",
           "document.getElementById('shoutbox-toggle-btn').click();",
           "zarno.openGalleryDrawer('skins');",
           "zarno.openGalleryDrawer('screenshots');",
           ESCAPE,
           "document.getElementById('perf-header-pill').click();",
           ESCAPE,
           "zarno.openModManagerModal({ id: '1.21.4', type: 'Sodium', name: 'Sodium PvP', uuid: 'inst_tour0001' });",
           "document.getElementById('mods-manager-close').click();",
           "document.getElementById('account-dropdown-btn').click();",
           ESCAPE,
           "document.querySelector('.nav-tab[data-tab=\"home\"]').click();"])


class WebDriver:
    """Just enough of the W3C WebDriver protocol to start the launcher and run scripts in its page."""

    def __init__(self, env):
        self.port = free_port()
        self.proc = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        self.session = None
        deadline = time.monotonic() + 20
        while not self._answers():
            if time.monotonic() > deadline:
                raise RuntimeError("WebKitWebDriver never answered")
            time.sleep(0.05)

    def _answers(self):
        try:
            self.call("GET", "/status")
            return True
        except OSError:
            return False

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode(errors='replace')}") from None

    def start(self, binary):
        options = {"binary": binary, "args": ["--automation"]}
        value = self.call("POST", "/session", {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}})
        self.session = value["sessionId"]

    def run(self, script, args=()):
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def load_test_hook(self):
        """The page's modules as window.zarno, for the steps that open a view by its function."""
        loaded = self.call("POST", f"/session/{self.session}/execute/async", {"script": (
            "const done = arguments[arguments.length - 1];"
            "import('/js/test-hook.js').then((hook) => { window.zarno = hook; done(true); }, (err) => done(String(err)));"),
            "args": []})
        if loaded is not True:
            raise RuntimeError(f"the page's test hook did not load: {loaded}")

    def wait_for(self, expression, timeout=60):
        deadline = time.monotonic() + timeout
        while not self.run(f"return !!({expression});"):
            if time.monotonic() > deadline:
                raise RuntimeError("timed out waiting for " + expression)
            time.sleep(0.1)

    def close(self):
        if self.session:
            try:
                self.call("DELETE", f"/session/{self.session}")
            except (OSError, RuntimeError):
                pass
        stop(self.proc)


def memory_of(pid):
    pids = descendants(pid)
    pss, parts = pss_mb(pids)
    return {"pss": pss, "parts": parts, "alone": alone_mb(pids)}


def web_process_rss(pid):
    """Resident kB of the launcher's web process per mapping: a library by its file name, the rest
    by its kind ([heap], [anon] for anonymous memory): shows which part the tours grew."""
    kb = {}
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip() != "WebKitWebProces":
                    continue
            with open(f"/proc/{p}/smaps") as f:
                lines = f.read().splitlines()
        except OSError:
            continue
        name = None
        for line in lines:
            m = _MAPPING.match(line)
            if m:
                name = os.path.basename(m.group(3)) if m.group(3).startswith("/") else (m.group(3) or "[anon]")
            elif line.startswith("Rss:"):
                kb[name] = kb.get(name, 0) + int(line.split()[1])
    return kb


def launcher_pid(driver_pid, launcher):
    name = os.path.basename(launcher)[:15]  # the kernel keeps 15 characters of a program's name
    for p in descendants(driver_pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip() == name:
                    return p
        except OSError:
            continue
    raise RuntimeError("the launcher did not start under WebKitWebDriver")


def run_tour(launcher, tours):
    """Memory of a signed-in launcher after start and after the tours, each after a rest."""
    home, env = fresh_home("zarno-bench-tour.")
    started = "document.readyState === 'complete' && !document.getElementById('splash-screen')"
    driver = WebDriver(env)
    try:
        driver.start(launcher)
        driver.wait_for(started)
        driver.run("localStorage.clear(); for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);"
                   "window.__benchLeaving = true; location.reload();", [SIGNED_IN])
        driver.wait_for("!window.__benchLeaving && " + started)
        driver.load_test_hook()
        pid = launcher_pid(driver.proc.pid, launcher)
        time.sleep(TOUR_REST)
        after_start = memory_of(pid)
        mappings_at_start = web_process_rss(pid)
        for _ in range(tours):
            for step in TOUR:
                driver.run(step)
                time.sleep(TOUR_DWELL)
        time.sleep(TOUR_REST)
        toured = memory_of(pid)
        grown = web_process_rss(pid)
        for name, kb in mappings_at_start.items():
            grown[name] = grown.get(name, 0) - kb
        return {"start": after_start, "toured": toured, "grown": grown}
    finally:
        driver.close()
        shutil.rmtree(home, ignore_errors=True)


def ms(value):
    return "-" if value is None else f"{value:.0f}"


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "      -         -"
    return f"{min(values):7.0f} {statistics.median(values):9.0f}"


def main():
    launcher, minibrowser, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="zarno-bench-page.")
    page = os.path.join(work, "page.html")
    with open(page, "w") as f:
        f.write(PAGE)
    ours, theirs, ratios = [], [], []
    try:
        for i in range(runs):
            a = run_launcher(launcher)
            b = run_minibrowser(minibrowser, page)
            ours.append(a)
            theirs.append(b)
            if a["shown"] and b["painted"]:
                ratios.append(a["shown"] / b["painted"])
            print(f"run {i + 1}: launcher splash {ms(a['splash'])} page-ready {ms(a['ready'])} window {ms(a['window'])} "
                  f"first screen {ms(a['shown'])} PSS {ms(a['pss'])} {a['parts']} alone {ms(a['alone'])}; "
                  f"MiniBrowser painted {ms(b['painted'])} PSS {ms(b['pss'])} {b['parts']} alone {ms(b['alone'])}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"startup ({runs} runs)                  min    median")
    print(f"  launcher splash (ms)          {summary([r['splash'] for r in ours])}")
    print(f"  launcher window visible (ms)  {summary([r['window'] for r in ours])}")
    print(f"  launcher first screen (ms)    {summary([r['shown'] for r in ours])}")
    print(f"  MiniBrowser painted (ms)      {summary([r['painted'] for r in theirs])}")
    print(f"  first screen / MB painted     " + (f"{min(ratios):7.2f} {statistics.median(ratios):9.2f}" if ratios else "-"))
    print(f"  launcher PSS at 10 s (MB)     {summary([r['pss'] for r in ours])}")
    print(f"  MiniBrowser PSS at 10 s (MB)  {summary([r['pss'] for r in theirs])}")
    print(f"  launcher alone at 10 s (MB)   {summary([r['alone'] for r in ours])}")
    print(f"  MiniBrowser alone at 10 s (MB){summary([r['alone'] for r in theirs])}")
    tour = run_tour(launcher, TOURS)
    print(f"memory over {TOURS} tours of the views    PSS   alone  {{per process, PSS}}")
    for label, m in (("after start", tour["start"]), (f"after {TOURS} tours", tour["toured"])):
        print(f"  launcher {label:<22} {m['pss']:7.0f} {m['alone'] or 0:7.0f}  {m['parts']}")
    grew = tour["toured"]["alone"] - tour["start"]["alone"] if tour["start"]["alone"] else None
    print(f"  growth (MB, alone)              {ms(grew)}" + ("" if grew is not None else " (frame numbers unreadable)"))
    grown = sorted(tour["grown"].items(), key=lambda item: -item[1])[:6]
    print("  web process growth (MB, resident) " + ", ".join(f"{name} {kb / 1024:.1f}" for name, kb in grown))


if __name__ == "__main__":
    main()
