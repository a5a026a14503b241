#!/usr/bin/env bash
# Lays out the Windows bundle from build-windows/ and packs it twice:
#   build-windows/Tobelin-<version>-win64.zip    a folder Tobelin/ that runs where it is unzipped
#   build-windows/Tobelin-<version>-setup.exe    the installer (NSIS)
# Called by scripts/windows/build.sh.
set -euo pipefail
cd "$(dirname "$0")/../../build-windows"
source ../scripts/packaging/version.sh
version=$(project_version)
stage=stage
rm -rf "$stage"
mkdir -p "$stage/Tobelin/lib"
cp tobelin.exe tobelin_images.dll libvips-42.dll tcl86.dll tk86.dll zlib1.dll \
  THIRD-PARTY-NOTICES.txt "$stage/Tobelin/"
x86_64-w64-mingw32-strip "$stage/Tobelin/tobelin.exe" "$stage/Tobelin/tobelin_images.dll"
# Tcl's and Tk's scripts, without what the program never uses (demos,
# sample images, time zones).
cp -r lib/tcl8 lib/tcl8.6 lib/tk8.6 "$stage/Tobelin/lib/"
rm -rf "$stage/Tobelin/lib/tk8.6/demos" "$stage/Tobelin/lib/tk8.6/images" "$stage/Tobelin/lib/tcl8.6/tzdata"

rm -f "Tobelin-$version-win64.zip"
(cd "$stage" && zip -qr -9 "../Tobelin-$version-win64.zip" Tobelin)

# The uninstaller removes exactly the files and folders of the bundle.
(cd "$stage/Tobelin" && {
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
}) > "$stage/uninstall-files.nsh"
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage" -DICON="$PWD/../desktop/icons/tobelin.ico" -DOUTFILE="$PWD/Tobelin-$version-setup.exe" \
  ../packaging/windows/tobelin.nsi
ls -la "Tobelin-$version-win64.zip" "Tobelin-$version-setup.exe"
