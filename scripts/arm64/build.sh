#!/usr/bin/env bash
# Cross-builds the 64-bit ARM Linux program on Debian 12 into build-arm64/:
# tobelin, libtobelin_images.so beside the arm64 libvips, the processing
# tests, bench_run (the run without a window) and vector_targets, which
# scripts/checks/arm64.sh runs in an arm64 system.
#   bash scripts/arm64/build.sh [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh --arm64
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
cmake --build build-arm64 -j "$(nproc)" --target tobelin tobelin_images processing_tests bench_run \
  vector_targets
