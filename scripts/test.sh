#!/usr/bin/env bash
# Sets up, builds and runs every test; the window tests get their own X
# server. Then the overlap tests once more under ThreadSanitizer, the
# processing tests under AddressSanitizer and UBSan, and the Windows
# program, cross-built, with its tests under Wine (scripts/test_windows.sh;
# its dependencies are built once into a cache, about 7 minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DBUILD_TESTING=ON
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ctest --output-on-failure -j 2 "$@")
bash scripts/tsan.sh
bash scripts/asan.sh
bash scripts/test_windows.sh
