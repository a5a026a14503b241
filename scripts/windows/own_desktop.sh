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
source "$(dirname "$0")/x_server.sh"
start_x_server
end_desktop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  stop_x_server
  rm -rf "$desktop"
}
trap end_desktop EXIT
"$@"
