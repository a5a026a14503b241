#!/usr/bin/env bash
# Takes the README's picture of the window under Xvfb: docs/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench   # ImageMagick's import takes the picture
bash scripts/build.sh
mkdir -p docs
xvfb-run -a -s "-screen 0 800x760x24" bash -c '
  build/tobelin & program=$!
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^Tobelin$" >/dev/null && break
    sleep 0.1
  done
  sleep 0.5
  import -window root -crop 600x700+0+0 +repage docs/window.png
  kill $program'
echo "docs/window.png"
