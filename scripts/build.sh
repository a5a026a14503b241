#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info); arguments go
# to CMake's configure step (scripts/run.sh passes -DBUILD_TESTING=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$(nproc)"
