#!/usr/bin/env bash
# Cross-builds the Windows x64 program on Debian into build-windows/:
# tobelin.exe (windowed), tobelin_images.dll, bench_run.exe and the tests,
# beside the DLLs and Tcl/Tk's script folders they need. The dependencies
# are built once into a cache (scripts/deps/windows.sh).
#   bash scripts/windows/build.sh [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh --windows
deps=$(bash scripts/deps/windows.sh | tail -n 1)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTOBELIN_WINDOWS_DEPS="$deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine_run.sh" "$@" >/dev/null
cmake --build build-windows -j "$(nproc)"
bash scripts/windows/package.sh
