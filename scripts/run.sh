#!/usr/bin/env bash
# Sets up, builds and starts Tobelin: only what the program needs, no test
# tools.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --run
bash scripts/build.sh -DBUILD_TESTING=OFF
exec build/tobelin
