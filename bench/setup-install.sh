#!/usr/bin/env bash
# The setup program's silent install into a fresh home: the size of the setup program and of its
# launcher, the installed size, and the install's peak memory (maximum resident set, of which the
# WebKitGTK library that the runtime check loads is most). Usage: bench/setup-install.sh BUILD_DIR
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
setup="$build/ZarnoSetup"
[ -x "$setup" ] || { echo "setup-install: $setup is not built" >&2; exit 1; }
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
report="$home/time.txt"
(cd "$home" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" \
  /usr/bin/time -v -o "$report" "$setup" /S /nolaunch)
folder="$home/.local/share/Zarno Launcher"
echo "setup-install: ZarnoSetup $(stat -c %s "$setup") bytes"
echo "setup-install: payload launcher $(stat -c %s "$folder/zarno-launcher") bytes"
echo "setup-install: installed $(du -sk "$folder" | cut -f1) KiB"
echo "setup-install: peak memory $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$report") KiB"
