#!/usr/bin/env bash
# Runs a Windows program under Wine 8.0 in the test prefix of build-windows/,
# on the X server in DISPLAY (scripts/windows/test.sh starts one). CTest
# calls this as its emulator.
#   bash scripts/windows/wine_run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree=;mshtml="}
exec /usr/lib/wine/wine64 "$@"
