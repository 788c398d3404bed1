#!/usr/bin/env bash
# Start-up beside WebKitGTK's MiniBrowser under a private Xvfb: ms to splash, window visible and first
# screen shown, MiniBrowser's painted time, the ratio, and PSS of each with its WebKit processes 10 s
# after start (min and median of ZARNO_BENCH_RUNS runs, default 5; 0 for the memory part alone); then the
# launcher's memory after start and after five tours of its views, and which of the web process's mappings grew.
# Usage: bench/startup.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${ZARNO_BENCH_RUNS:-5}"
minibrowser="$(dpkg -L libwebkit2gtk-4.1-0 2>/dev/null | grep '/MiniBrowser$' | head -n 1 || true)"
[ -x "$minibrowser" ] || { echo "startup: WebKitGTK's MiniBrowser is missing (libwebkit2gtk-4.1-0)" >&2; exit 1; }
[ -x "$build/zarno-launcher" ] || { echo "startup: $build/zarno-launcher is not built" >&2; exit 1; }
# -br: a flat root, so an unmapped window reads as empty.
xvfb-run -a -s "-screen 0 1600x1000x24 -br" dbus-run-session -- \
  python3 "$top/bench/startup.py" "$build/zarno-launcher" "$minibrowser" "$runs"
