#!/usr/bin/env bash
# Builds the processing tests and the image library with AddressSanitizer
# and UndefinedBehaviorSanitizer into build-asan/ and runs them. Any report
# fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  >/dev/null
cmake --build build-asan -j "$(nproc)" --target processing_tests app_tests linux_tests
cd build-asan
# The sanitizer's own dlopen hides the programs' run path from the loader.
export LD_LIBRARY_PATH="$PWD"
# libvips and GLib keep caches for the life of the process: not leaks.
export ASAN_OPTIONS="detect_leaks=0 abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
source ../scripts/checks/shards.sh
./tests/app_tests "$@"
in_shards ./tests/processing_tests "$@"
# What a process holds at its peak means nothing under the sanitizer's
# shadow memory and quarantine: the memory measurements run in the plain build.
in_shards ./tests/linux_tests --gtest_filter='-*JobMemory*:ListMemory.*' "$@"
