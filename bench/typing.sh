#!/usr/bin/env bash
# Typing in the sign-in dialog beside WebKitGTK's MiniBrowser on a form of the same shape, in the real window
# under a private Xvfb (compositing off): the web process's main-thread CPU per key in the name and the
# password field, and, under load (2 cores, 3 busy loops), how many letters of a name typed at 150 and at
# 100 ms a key land in the password field when the user clicks it right after.
# Usage: bench/typing.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
minibrowser="$(dpkg -L libwebkit2gtk-4.1-0 2>/dev/null | grep '/MiniBrowser$' | head -n 1 || true)"
[ -x "$minibrowser" ] || { echo "typing: WebKitGTK's MiniBrowser is missing (libwebkit2gtk-4.1-0)" >&2; exit 1; }
[ -x "$build/zarno-launcher" ] || { echo "typing: $build/zarno-launcher is not built" >&2; exit 1; }
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  python3 "$top/bench/keystrokes.py" "$build/zarno-launcher" "$minibrowser"
