#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; with --run,
# only what building and running the program need. Does nothing slow when
# they are all present.
#   bash scripts/setup.sh [--run|--bench|--package|--portable|--windows|--fuzz|--debian13|--arm64]
set -euo pipefail

# libvips is not among them: it comes from the npm registry
# (scripts/deps/vips.sh), the same on every platform.
# dpkg-dev unpacks ICU's source package, whose stub data the program links.
packages=(
  g++ cmake make pkg-config openssl dpkg-dev ccache
  libicu-dev tcl-dev tk-dev tk8.6 tkdnd fonts-ipafont-gothic
)
command -v npm >/dev/null || packages+=(npm)
# The Debian packages of the libraries inside libvips, whose copyright
# files the notices that ship with the program are made from.
mapfile -t -O "${#packages[@]}" packages < <(bash "$(dirname "$0")/packaging/notices.sh" --packages)
if [[ "${1:-}" != "--run" ]]; then
  # ImageMagick and libvips's command line tools make test pictures
  # (BMP variants, tiny JPEGs); the program never links either. libwebp's
  # tools (webp) read the WebP outputs.
  packages+=(googletest libgtest-dev webp xvfb xauth xdotool x11-utils libx11-dev
    desktop-file-utils appstream imagemagick libvips-tools strace)
fi
if [[ "${1:-}" == "--bench" ]]; then
  # butteraugli, exiftool and optipng for bench/bytes_and_look.sh; img2webp
  # (webp) for the animated WebP of bench/data.sh; djpeg and Pillow, the
  # decoders of bench/jpeg_decoders.sh.
  packages+=(libvips-tools imagemagick time bc python3 butteraugli libimage-exiftool-perl optipng webp
    libjpeg-turbo-progs python3-pil)
fi
if [[ "${1:-}" == "--package" ]]; then
  packages+=(dpkg-dev fakeroot desktop-file-utils appstream)
fi
if [[ "${1:-}" == "--windows" ]]; then
  # The cross compiler with posix threads only: its -win32 twin has no
  # std::mutex and would take over the x86_64-w64-mingw32-g++ alternative.
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64 wine64 wine nsis
    dpkg-dev openssl xvfb xauth xdotool x11-utils imagemagick libvips-tools zip unzip tk8.6 tkdnd)
fi
if [[ "${1:-}" == "--portable" ]]; then
  # Tcl/Tk built from source for the portable download, and the PIC archive
  # of the C++ runtime that it carries.
  packages+=(dpkg-dev patchelf libx11-dev libxft-dev libxss-dev libxext-dev libfontconfig-dev
    libstdc++-12-pic)
fi
if [[ "${1:-}" == "--debian13" ]]; then
  packages+=(mmdebstrap arch-test xvfb xauth xdotool x11-utils imagemagick libvips-tools git)
fi
if [[ "${1:-}" == "--arm64" ]]; then
  # The cross compiler, Debian's arm64 libraries beside this machine's own
  # (multiarch), and arm64 systems run under qemu-user.
  packages+=(g++-aarch64-linux-gnu qemu-user-static binfmt-support mmdebstrap arch-test dpkg-dev fakeroot
    patchelf xvfb xauth xdotool x11-utils libvips-tools imagemagick tk8.6 tkdnd
    tcl-dev:arm64 tk-dev:arm64 libicu-dev:arm64 libstdc++-12-pic:arm64 libx11-dev:arm64
    libxft-dev:arm64 libxss-dev:arm64 libxext-dev:arm64 libfontconfig-dev:arm64)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev libvips-tools imagemagick)
fi

# PACKAGE[:ARCH] is installed for that architecture (this machine's when
# none is named), or for all: a library may be installed for arm64 too.
native=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} arch=$native
  [[ $1 == *:* ]] && arch=${1#*:}
  dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -qE "^install ok installed ($arch|all)\$"
}
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
if [[ "${missing[*]}" == *:arm64* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
