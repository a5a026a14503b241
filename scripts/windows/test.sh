#!/usr/bin/env bash
# Builds the Windows program and its tests (scripts/windows/build.sh), then
# runs the processing tests under Wine 8.0 in a prefix of their own, with one
# X server for the whole run. Four at a time, also on two cores: each waits
# on Wine most of its time, and the window tests have a desktop each.
#   bash scripts/windows/test.sh [CTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/windows/build.sh -DBUILD_TESTING=ON

source scripts/windows/wine_display.sh
trap stop_wine_display EXIT
(cd build-windows && ctest --output-on-failure -j 4 "$@")
