#!/usr/bin/env bash
# The Windows window at one system DPI under Wine: its layout tests, then a
# drop and a run through the real window. The DPI is the prefix's
# LogPixels, as Windows' display scale sets it; it goes back to 96 at the
# end. Needs DISPLAY and WINEPREFIX, a copy of its own
# (scripts/windows/own_desktop.sh).
#   windows_dpi_test.sh DPI BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dpi=$1
build=$2
scripts=$here/../../scripts

bash "$scripts/windows/wine_dpi.sh" "$dpi"
trap 'bash "$scripts/windows/wine_dpi.sh" 96' EXIT

TOBELIN_TEST_DPI=$dpi bash "$scripts/windows/wine_run.sh" "$build/window_layout_tests.exe" --gtest_filter="Geometry.*"
if (( dpi != 96 )); then
  bash "$here/windows_window_test.sh" "$build" "$dpi"
fi
