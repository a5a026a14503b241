#!/usr/bin/env bash
# Builds the portable Linux download:
#   build-package/Tobelin-<version>-linux-x86_64.tar.gz
#   build-package-arm64/Tobelin-<version>-linux-aarch64.tar.gz (cross-built)
# a folder Tobelin/ that runs where it is unpacked (./Tobelin/tobelin), with
# its own Tcl/Tk, tkdnd, libvips and C++ runtime in Tobelin/lib.
# Called by scripts/package.sh.
#   bash scripts/packaging/portable.sh [amd64|arm64]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packaging/version.sh
version=$(project_version)
case ${1:-amd64} in
  amd64) build=build-portable out=build-package machine=x86_64 cross=() strip=strip ;;
  arm64) build=build-portable-arm64 out=build-package-arm64 machine=aarch64
    cross=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake) strip=aarch64-linux-gnu-strip ;;
  *) echo "usage: $0 [amd64|arm64]" >&2; exit 2 ;;
esac
cmake -S . -B "$build" "${cross[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOBELIN_PORTABLE=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tobelin tobelin_images third_party_notices

stage=$out/portable
rm -rf "$stage"
mkdir -p "$stage/Tobelin/share/applications"
cp "$build/tobelin" "$build/THIRD-PARTY-NOTICES.txt" \
  packaging/portable/install-menu-entry.sh packaging/portable/remove-menu-entry.sh "$stage/Tobelin/"
cp -r "$build/lib" "$stage/Tobelin/"
# libvips stays byte for byte the pinned file.
"$strip" --strip-unneeded "$stage/Tobelin/tobelin" "$stage/Tobelin/lib/libtobelin_images.so" \
  "$stage/Tobelin/lib/libtcl8.6.so" "$stage/Tobelin/lib/libtk8.6.so" "$stage/Tobelin/lib/libstdc++.so.6"
cp desktop/org.tobelin.tobelin.desktop "$stage/Tobelin/share/applications/"
icons=$stage/Tobelin/share/icons/hicolor
mkdir -p "$icons/scalable/apps"
cp desktop/icons/org.tobelin.tobelin.svg "$icons/scalable/apps/"
for size in 48 64 128 256; do
  mkdir -p "$icons/${size}x$size/apps"
  cp "desktop/icons/org.tobelin.tobelin-$size.png" "$icons/${size}x$size/apps/org.tobelin.tobelin.png"
done

tarball=$out/Tobelin-$version-linux-$machine.tar.gz
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "$tarball" Tobelin
ls -la "$tarball"
