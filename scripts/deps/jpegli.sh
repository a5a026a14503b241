#!/usr/bin/env bash
# Builds jpegli, the JPEG encoder, as a static library with highway, once
# per platform into a cache folder keyed by the versions: from Debian 13's
# source packages jpeg-xl and highway, with libjpeg-turbo's libjpeg API
# headers, each tarball pinned by its hash. Prints the folder on its last
# line:
#   include/   jpeglib.h (with this build's jconfig.h), lib/jpegli/encode.h
#   lib/       libjpegli-static.a, libhwy.a
#   licenses/  jpeg-xl's, highway's and libjpeg-turbo's licences, and
#              `versions` (one "name version" a line)
#   bash scripts/deps/jpegli.sh linux|linux-arm64|windows
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/deps/cache.sh
source scripts/deps/jxl_sources.sh
recipe=2   # bump when the way it is built changes

platform=${1:?linux, linux-arm64 or windows}
case "$platform" in
  linux) toolchain=() ;;
  linux-arm64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake") ;;
  windows) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake") ;;
  *) echo "Unknown platform: $platform" >&2; exit 2 ;;
esac

cache_folder jpegli "${platform}-$(jxl_sources_key)-r${recipe}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-jpegli.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/licenses"

fetch_jxl_sources "$work" jpegli

cmake -S scripts/deps/jpegli -B "$work/build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DJXL_SOURCE="$work/jpeg-xl" -DHWY_SOURCE="$work/highway" -DLJT_SOURCE="$work/libjpeg-turbo" \
  -DCMAKE_INSTALL_PREFIX="$out" >&2
cmake --build "$work/build" -j "$(nproc)" --target jpegli-static hwy >&2
cmake --install "$work/build" >&2

cp "$work/jpeg-xl/LICENSE" "$out/licenses/jpegli.LICENSE"
cp "$work/jpeg-xl/PATENTS" "$out/licenses/jpegli.PATENTS"
cp "$work/highway/LICENSE" "$out/licenses/highway.LICENSE"
cp "$work/libjpeg-turbo/LICENSE.md" "$out/licenses/libjpeg-turbo.LICENSE.md"
cp "$work/libjpeg-turbo/README.ijg" "$out/licenses/libjpeg-turbo.README.ijg"
{
  echo "jpegli ${jxl_version%%-*}"
  echo "highway ${hwy_version%%-*}"
  v=${ljt_version#*:}; echo "libjpeg-turbo ${v%%-*}"
} > "$out/licenses/versions"

cache_complete
