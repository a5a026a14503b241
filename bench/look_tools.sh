#!/usr/bin/env bash
# Builds libjxl's picture metrics, ssimulacra2 and butteraugli_main, once
# into a cache folder keyed by the versions, from the same pinned tarballs
# that scripts/deps/jpegli.sh takes jpegli from. Prints the folder on its
# last line; the tools are in its bin/.
#   bash bench/look_tools.sh
# Both tools read PPM without colour chunks as sRGB: a PNG with gAMA and
# cHRM and no sRGB chunk (ImageMagick's) is read as gamma 2.2, and a picture
# against itself then scores 71.7 instead of 100.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=trixie
jxl_version=0.11.2-0.1~deb13u3
jxl_sha256=ab38928f7f6248e2a98cc184956021acb927b16a0dee71b4d260dc040a4320ea
hwy_version=1.2.0-2
hwy_sha256=7e0be78b8318e8bdbf6fa545d2ecb4c90f947df03f7aadc42c1967f019e63343
ljt_version=1:2.1.5-4
ljt_sha256=254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c
recipe=1   # bump when the way it is built changes

key="jxl${jxl_version}-hwy${hwy_version}-ljt${ljt_version#*:}-r${recipe}"
key=${key//\~/_}
source scripts/deps/cache.sh
cache_folder look-tools "$key"

work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-look-tools.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/bin"

source scripts/deps/debian_source.sh
packages=(jpeg-xl highway libjpeg-turbo)
mapfile -t tarballs < <(fetch_debian_orig "$work" "$suite" "jpeg-xl=$jxl_version=$jxl_sha256" \
  "highway=$hwy_version=$hwy_sha256" "libjpeg-turbo=$ljt_version=$ljt_sha256")
[[ ${#tarballs[@]} -eq ${#packages[@]} ]] || { echo "The sources of libjxl could not be fetched" >&2; exit 1; }
for i in "${!packages[@]}"; do
  mkdir "$work/${packages[$i]}"
  tar xf "${tarballs[$i]}" -C "$work/${packages[$i]}" --strip-components=1
done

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
