#!/usr/bin/env bash
# Builds the Debian package into build-package/: tobelin_<version>_<arch>.deb
# Install it with: sudo apt install ./build-package/tobelin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package
# Without the tests: cpack builds every target before it packs.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package -j "$(nproc)" --target tobelin tobelin_images third_party_notices
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/tobelin_*.deb
