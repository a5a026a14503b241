#!/usr/bin/env bash
# Tobelin in fresh Debian 13 systems (scripts/checks/systems.sh):
#   1. the package built here (build-package/, scripts/package.sh) installs
#      with apt, and the installed program takes a real drop of three files
#      from a program outside the system and writes them;
#   2. a clean checkout of HEAD sets itself up (scripts/setup.sh), builds
#      from source and passes the Linux tests;
#   3. in a second fresh system with only a desktop's X client libraries and
#      a Japanese font, and without libstdc++, the portable folder built here
#      (its tarball in build-package/) takes the same drop and run.
#   bash scripts/checks/debian13.sh [--portable-only]
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/setup.sh --debian13
source scripts/checks/systems.sh
trap end_systems EXIT

if [[ ${1:-} != --portable-only ]]; then
  new_system debian13

  echo "== Debian 13: the package from Debian 12"
  install_inside "$(ls build-package/tobelin_*_amd64.deb)"
  drive_inside /usr/bin/tobelin
  echo "Debian 13: the package installed and ran"

  echo "== Debian 13: a clean checkout, built from source, its Linux tests"
  $sudo git clone -q "$repo" "$root/root/src"
  inside bash -c 'cd /root/src && bash scripts/setup.sh && bash scripts/build.sh -DBUILD_TESTING=ON &&
    cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ctest --output-on-failure -j 2'
  echo "Debian 13: the source built and passed its tests"
fi

echo "== Debian 13: the portable folder, without Tcl/Tk, tkdnd, ICU or libstdc++"
new_system debian13
drive_portable_inside "$(ls build-package/Tobelin-*-linux-x86_64.tar.gz)"
echo "Debian 13: the portable folder ran without Tcl/Tk, tkdnd, ICU or libstdc++ installed"
