#!/usr/bin/env bash
# Takes the README's pictures of the window, at 100% and at 150% display
# scale (96 and 144 dpi), and on Linux at 200% (192 dpi):
#   linux:   docs/window.png, docs/window-150.png, docs/window-200.png (Xvfb
#            at that resolution)
#   windows: docs/window-windows.png, docs/window-windows-150.png (Wine's
#            system DPI; needs build-windows/, scripts/windows/test.sh)
#   bash scripts/screenshot.sh [linux|windows]
set -euo pipefail
cd "$(dirname "$0")/.."
platform=${1:-linux}
bash scripts/setup.sh --bench   # ImageMagick's import takes the pictures
mkdir -p docs
source tests/window/window_wait.sh

# The window's client area, once it has drawn itself.
shoot() {  # FILE
  until_within 60 viewable Tobelin || { echo "no window" >&2; exit 1; }
  sleep 1
  local id
  id=$(LC_ALL=C.UTF-8 xwininfo -name Tobelin | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')
  import -window "$id" "$1"
  echo "$1: $(identify -format '%wx%h' "$1")"
}

if [[ $platform == linux ]]; then
  bash scripts/build.sh
  for shot in "96 window" "144 window-150" "192 window-200"; do
    read -r dpi name <<<"$shot"
    display=:$((100 + RANDOM % 800))
    Xvfb "$display" -screen 0 $((1280 * dpi / 96))x$((1100 * dpi / 96))x24 -dpi "$dpi" -nolisten tcp >/dev/null 2>&1 & server=$!
    export DISPLAY=$display
    until_within 10 xdpyinfo >/dev/null 2>&1
    build/tobelin & program=$!
    shoot "docs/$name.png"
    kill "$program" "$server"
  done
else
  source scripts/windows/wine_display.sh
  trap 'bash scripts/windows/wine_dpi.sh 96; stop_wine_display' EXIT
  for shot in "96 window-windows" "144 window-windows-150"; do
    read -r dpi name <<<"$shot"
    bash scripts/windows/wine_dpi.sh "$dpi"
    bash scripts/windows/wine_run.sh build-windows/tobelin.exe & program=$!
    shoot "docs/$name.png"
    kill "$program"
    until_within 20 gone Tobelin
  done
fi
