#!/usr/bin/env bash
# CPU of the launcher and its WebKit processes over 10 s at rest on each screen, in the real window under
# a private Xvfb: the agreement and sign-in of a first start, then every view, settings pane, drawer and
# dialog of a signed-in launcher, dialogs over the accounts pane and the sign-in screen after signing out
# there; a moving 3D figure's screen also with the figure paused.
# Usage: bench/idle.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
[ -x "$build/zarno-launcher" ] || { echo "idle: $build/zarno-launcher is not built" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- python3 "$top/bench/idle.py" "$build/zarno-launcher"
