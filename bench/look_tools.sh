#!/usr/bin/env bash
# Builds libjxl's picture metrics, ssimulacra2 and butteraugli_main, once
# into a cache folder keyed by the versions, from the same pinned sources
# as jpegli (scripts/deps/jxl_sources.sh). Prints the folder on its
# last line; the tools are in its bin/.
#   bash bench/look_tools.sh
# Both tools read PPM without colour chunks as sRGB: a PNG with gAMA and
# cHRM and no sRGB chunk (ImageMagick's) is read as gamma 2.2, and a picture
# against itself then scores 71.7 instead of 100.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/deps/cache.sh
source scripts/deps/jxl_sources.sh
recipe=1   # bump when the way it is built changes

cache_folder look-tools "$(jxl_sources_key)-r${recipe}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-look-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/bin"

fetch_jxl_sources "$work" libjxl

cmake -S "$work/highway" -B "$work/hwy-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/prefix" \
  -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON >&2
cmake --build "$work/hwy-build" -j "$(nproc)" >&2
cmake --install "$work/hwy-build" >&2

# The tarball lacks the libjpeg headers that libjxl's configure step wants.
mkdir -p "$work/jpeg-xl/third_party/libjpeg-turbo"
cp -r "$work/libjpeg-turbo/." "$work/jpeg-xl/third_party/libjpeg-turbo/"

cmake -S "$work/jpeg-xl" -B "$work/jxl-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF -DJPEGXL_ENABLE_DEVTOOLS=ON -DJPEGXL_ENABLE_TOOLS=ON \
  -DJPEGXL_ENABLE_BENCHMARK=OFF -DJPEGXL_ENABLE_MANPAGES=OFF -DJPEGXL_ENABLE_SJPEG=OFF \
  -DJPEGXL_ENABLE_OPENEXR=OFF -DJPEGXL_ENABLE_JPEGLI=ON -DJPEGXL_ENABLE_DOXYGEN=OFF -DJPEGXL_ENABLE_JNI=OFF \
  -DJPEGXL_ENABLE_PLUGINS=OFF -DJPEGXL_ENABLE_VIEWERS=OFF -DJPEGXL_ENABLE_FUZZERS=OFF \
  -DJPEGXL_FORCE_SYSTEM_HWY=ON -DJPEGXL_FORCE_SYSTEM_BROTLI=ON -DJPEGXL_FORCE_SYSTEM_LCMS2=ON \
  -DJPEGXL_ENABLE_SKCMS=OFF >&2
cmake --build "$work/jxl-build" -j "$(nproc)" --target ssimulacra2 butteraugli_main >&2
cp "$work/jxl-build/tools/ssimulacra2" "$work/jxl-build/tools/butteraugli_main" "$out/bin/"
cache_complete
