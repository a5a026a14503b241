#!/usr/bin/env bash
# Builds the Linux downloads into build-package/:
#   tobelin_<version>_<arch>.deb            sudo apt install ./build-package/tobelin_*.deb
#   Tobelin-<version>-linux-x86_64.tar.gz   the portable folder (scripts/packaging/portable.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package
# Without the tests: cpack builds every target before it packs.
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-package -j "$(nproc)" --target tobelin tobelin_images third_party_notices
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/tobelin_*.deb
# The portable folder is built on the oldest system it supports: what it
# links then needs no newer glibc, and its C++ runtime is relinked from
# Debian 12's GCC 12.
. /etc/os-release
if [[ ${VERSION_CODENAME:-} == bookworm ]]; then
  bash scripts/packaging/portable.sh
else
  echo "The portable folder: not built here: it is built on Debian 12, for glibc 2.35 (this is ${PRETTY_NAME:-another system})."
fi
