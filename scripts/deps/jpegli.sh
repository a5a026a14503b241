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

suite=trixie
jxl_version=0.11.2-0.1~deb13u3
jxl_sha256=ab38928f7f6248e2a98cc184956021acb927b16a0dee71b4d260dc040a4320ea
hwy_version=1.2.0-2
hwy_sha256=7e0be78b8318e8bdbf6fa545d2ecb4c90f947df03f7aadc42c1967f019e63343
ljt_version=1:2.1.5-4
ljt_sha256=254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c
recipe=2   # bump when the way it is built changes

platform=${1:?linux, linux-arm64 or windows}
case "$platform" in
  linux) toolchain=() ;;
  linux-arm64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake") ;;
  windows) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake") ;;
  *) echo "Unknown platform: $platform" >&2; exit 2 ;;
esac

key="${platform}-jxl${jxl_version}-hwy${hwy_version}-ljt${ljt_version#*:}-r${recipe}"
key=${key//\~/_}
source scripts/deps/cache.sh
cache_folder jpegli "$key"

work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-jpegli.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/licenses"

source scripts/deps/debian_source.sh
packages=(jpeg-xl highway libjpeg-turbo)
mapfile -t tarballs < <(fetch_debian_orig "$work" "$suite" "jpeg-xl=$jxl_version=$jxl_sha256" \
  "highway=$hwy_version=$hwy_sha256" "libjpeg-turbo=$ljt_version=$ljt_sha256")
[[ ${#tarballs[@]} -eq ${#packages[@]} ]] || { echo "The sources of jpegli could not be fetched" >&2; exit 1; }
for i in "${!packages[@]}"; do
  mkdir "$work/${packages[$i]}"
  tar xf "${tarballs[$i]}" -C "$work/${packages[$i]}" --strip-components=1
done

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
