#!/usr/bin/env bash
# Builds the Linux downloads into build-package/:
#   tobelin_<version>_amd64.deb             sudo apt install ./build-package/tobelin_*.deb
#   Tobelin-<version>-linux-x86_64.tar.gz   the portable folder (scripts/packaging/portable.sh)
# With --arm64, cross-builds the 64-bit ARM ones into build-package-arm64/:
#   tobelin_<version>_arm64.deb
#   Tobelin-<version>-linux-aarch64.tar.gz
#   bash scripts/package.sh [--arm64]
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == --arm64 ]]; then
  # The cross-build of scripts/arm64/build.sh, whose tests stay out of the
  # package: cpack then builds nothing but what it packs.
  arch=arm64 out=build-package-arm64
  bash scripts/arm64/build.sh --configure-only
  build=build-arm64
else
  arch=amd64 out=build-package build=build-package
  bash scripts/setup.sh --package
  # Without the tests: cpack builds every target before it packs.
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target tobelin tobelin_images third_party_notices
# dpkg-shlibdeps works out the Depends from the libraries of the package's
# architecture (Debian's arm64 packages, installed beside this machine's).
(cd "$build" && DEB_HOST_ARCH=$arch cpack -G DEB >/dev/null)
mkdir -p "$out"
[[ $build == "$out" ]] || mv "$build"/tobelin_*_"$arch".deb "$out/"
ls "$out"/tobelin_*_"$arch".deb
# The portable folder is built on the oldest system it supports: what it
# links then needs no newer glibc, and its C++ runtime is relinked from
# Debian 12's GCC 12.
. /etc/os-release
if [[ ${VERSION_CODENAME:-} == bookworm ]]; then
  bash scripts/packaging/portable.sh "$arch"
else
  echo "The portable folder: not built here: it is built on Debian 12, for glibc 2.35 (this is ${PRETTY_NAME:-another system})."
fi
