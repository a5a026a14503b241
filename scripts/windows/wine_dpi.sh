#!/usr/bin/env bash
# Sets the system DPI of the Wine prefix in WINEPREFIX, as Windows' display
# scale does (100% is 96, 150% is 144); programs started after it see it.
#   bash scripts/windows/wine_dpi.sh DPI
set -euo pipefail
bash "$(dirname "$0")/wine_run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null
