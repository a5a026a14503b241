#!/usr/bin/env bash
# Builds the processing tests with ThreadSanitizer into build-tsan/ and runs
# the tests in which worker threads overlap the run, and those of the
# animations, whose frames are scaled on a thread of their own and whose
# pieces are encoded side by side, an idle worker taking some. Any report
# fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$(nproc)" --target processing_tests
cd build-tsan
source ../scripts/checks/shards.sh
# A GLib slice allocator would hand memory from thread to thread through
# caches the sanitizer cannot see; plain malloc it can. (The shipped GLib
# has only plain malloc; this keeps it so whatever GLib is loaded.)
G_SLICE=always-malloc \
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$PWD/../tests/tsan.supp" \
  in_shards ./tests/processing_tests \
    --gtest_filter='Overlap.*:Run.*:FrameStream.*:Animation.*:SideBySide.*:AnimationPieces.AWorker*:AnimationPieces.AFrame*:AnimationPieces.AWebP*' "$@"
