#!/usr/bin/env bash
# Sets up, builds and runs every test; the window tests get their own X
# server. Then the overlap tests once more under ThreadSanitizer, the
# processing tests under AddressSanitizer and UBSan, and the Windows
# program, cross-built, with its tests under Wine (scripts/windows/test.sh;
# its dependencies are built once into a cache, about 7 minutes), on
# Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DBUILD_TESTING=ON
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ctest --output-on-failure -j 2 "$@")
bash scripts/sanitizers/tsan.sh
bash scripts/sanitizers/asan.sh
# The Windows build takes Tcl/Tk 8.6.13 and ICU 72 from Debian 12's source
# packages and tests under Debian 12's Wine 8.0.
. /etc/os-release
if [[ ${VERSION_CODENAME:-} == bookworm ]]; then
  bash scripts/windows/test.sh
else
  echo "Windows: not built or tested here: its cross-build and Wine 8.0 are Debian 12's (this is ${PRETTY_NAME:-another system})."
fi
