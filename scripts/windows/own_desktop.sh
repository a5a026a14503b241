#!/usr/bin/env bash
# Runs COMMAND on an X server of its own and in a copy of the Wine prefix
# in WINEPREFIX (scripts/windows/test.sh makes it), both gone afterwards:
# window tests that drive the desktop with real input, or set the prefix's
# DPI, then run side by side without seeing each other's windows.
#   bash scripts/windows/own_desktop.sh COMMAND...
set -euo pipefail
desktop=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-desktop.XXXXXX")
cp -a "$WINEPREFIX" "$desktop/prefix"
export WINEPREFIX=$desktop/prefix
# Xvfb writes the number of the display it took once it takes clients.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 2560x2048x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 -u "$display_fd" number || { echo "no X server" >&2; exit 1; }
export DISPLAY=:$number
end_desktop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$desktop"
}
trap end_desktop EXIT
"$@"
