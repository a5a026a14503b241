#!/usr/bin/env bash
# Builds the Debian package, installs it with apt, starts /usr/bin/tobelin
# under Xvfb and closes it, then removes the package again. For CI's clean
# machine; needs the test build (scripts/test.sh) for its window closer.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
bash scripts/package.sh
deb=$(ls build-package/tobelin_*.deb)
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "./$deb"
trap 'DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q tobelin >/dev/null' EXIT
test -f /usr/share/applications/org.tobelin.tobelin.desktop
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/bin/tobelin & program=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^Tobelin$" >/dev/null && break
    sleep 0.1
  done
  xdotool search --onlyvisible --name "^Tobelin$" >/dev/null
  build/tests/close_window Tobelin
  wait $program'
echo "installed package: started and closed"
