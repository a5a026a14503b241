#!/usr/bin/env bash
# Cross-builds the 64-bit ARM Linux program on Debian 12 into build-arm64/:
# tobelin, libtobelin_images.so beside the arm64 libvips, the processing
# tests, bench_run (the run without a window) and vector_targets, which
# scripts/checks/arm64.sh runs in an arm64 system. scripts/package.sh
# --arm64 packs the same build (with --configure-only, it only configures).
#   bash scripts/arm64/build.sh [--configure-only]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh --arm64
# Debian's multiarch library folder, as for a native build (GNUInstallDirs
# leaves it out when cross-building); cpack builds only what it packs, not
# the tests.
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_INSTALL_LIBDIR=lib/aarch64-linux-gnu -DBUILD_TESTING=ON \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
[[ ${1:-} == --configure-only ]] && exit 0
cmake --build build-arm64 -j "$(nproc)" --target tobelin tobelin_images processing_tests bench_run \
  vector_targets
