#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/build_windows.sh), then
# runs the processing tests under Wine 8.0 in a prefix of their own, with one
# X server for the whole run.
#   bash scripts/test_windows.sh [CTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build_windows.sh -DBUILD_TESTING=ON
deps=$(bash scripts/windows_deps.sh | tail -n 1)

source scripts/wine_display.sh
trap stop_wine_display EXIT
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
fi
# Wine 8.0 lacks ProcessPrng, which the libvips DLL imports (Windows 10 has
# it): a stub for this prefix only.
cp "$deps/wine-test/bcryptprimitives.dll" "$WINEPREFIX/drive_c/windows/system32/"
(cd build-windows && ctest --output-on-failure -j 2 "$@")
