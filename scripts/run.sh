#!/usr/bin/env bash
# Sets up, builds and starts Tobelin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
# Large decode buffers on huge pages (see processing/huge_pages.h); set here
# so that the program need not start itself a second time to get them.
if [[ ${GLIBC_TUNABLES:-} != *glibc.malloc.hugetlb* ]]; then
  export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
fi
exec build/tobelin
