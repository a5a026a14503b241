#!/usr/bin/env bash
# Makes ahead what a later check would otherwise make when it starts, each
# part skipped by that check once it is there:
#   packages   the Linux downloads, the .deb and the portable folder
#              (scripts/package.sh, for scripts/checks/package.sh);
#   debian13   the Debian 13 system's tarball (scripts/checks/debian13.sh);
#   arm64      on Debian 12, the two arm64 systems' tarballs and the arm64
#              downloads, cross-built (scripts/checks/arm64.sh).
# .ci/run starts them at the lowest priority beside the Linux and Windows
# tests, which spend most of their time waiting on windows and on Wine:
# they take the CPU that the tests leave. Their packages are installed
# before (scripts/setup.sh --checks), and the caches that they share with
# the Linux build are made by it first.
#   bash scripts/checks/prepare.sh packages|debian13|arm64
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/checks/systems.sh
trap end_systems EXIT

case ${1:-} in
  packages)
    bash scripts/package.sh
    echo "prepared: the Linux downloads" ;;
  debian13)
    system_tarball debian13 "$native_arch" >/dev/null
    echo "prepared: the Debian 13 system" ;;
  arm64)
    . /etc/os-release
    [[ ${VERSION_CODENAME:-} == bookworm ]] || exit 0
    run_arm64_programs
    # debootstrap's second stage under qemu keeps one core busy for
    # minutes, beside the cross-build.
    { system_tarball debian12 arm64 && system_tarball debian13 arm64; } >/dev/null &
    systems=$!
    bash scripts/arm64/build.sh
    bash scripts/package.sh --arm64
    wait "$systems"
    echo "prepared: the arm64 systems and downloads" ;;
  *) echo "usage: $0 packages|debian13|arm64" >&2; exit 2 ;;
esac
