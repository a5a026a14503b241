#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing slow when they are all present.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libvips-dev libicu-dev tcl-dev tk-dev tk8.6 tkdnd
  googletest libgtest-dev
  xvfb xauth xdotool x11-utils libx11-dev fonts-ipafont-gothic
  desktop-file-utils appstream
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libvips-tools imagemagick time bc)
fi
if [[ "${1:-}" == "--package" ]]; then
  packages+=(dpkg-dev fakeroot desktop-file-utils appstream)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev libvips-tools)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
