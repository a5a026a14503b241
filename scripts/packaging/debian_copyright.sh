#!/usr/bin/env bash
# Writes the Debian package's machine-readable copyright file: Tobelin's own
# files, the ICU linked into the program, and the libvips that ships inside
# the package with every library built into it, by the libvips package's
# package.json, versions.json and licensing table. The licence texts and
# notices themselves are in THIRD-PARTY-NOTICES.txt beside it
# (scripts/packaging/notices.sh).
#   debian_copyright.sh VIPS_DIR LIBDIR OUT
# JPEGLI_DIR names the folder of scripts/deps/jpegli.sh, whose jpegli and
# highway are linked into the image library.
set -euo pipefail
source "$(dirname "$0")/vips_package_info.sh"
vips=$1
libdir=$2
out=$3
jpegli=${JPEGLI_DIR:?the folder of scripts/deps/jpegli.sh}
jpegli_version() { sed -n "s/^$1 //p" "$jpegli/licenses/versions"; }

vips_so=$(vips_so_name "$vips")
# A licence of the table as a short name of the copyright format.
short_names() {
  case $1 in
    LGPL*) echo LGPL-3+ ;;
    "Mozilla Public License 2.0") echo MPL-2.0 ;;
    "MIT License") echo Expat ;;
    "BSD 2-Clause + Alliance"*) echo "BSD-2-clause AOM-Patent-1.0" ;;
    "BSD 2-Clause") echo BSD-2-clause ;;
    "BSD 3-Clause" | "New BSD License") echo BSD-3-clause ;;
    "zlib License") echo Zlib ;;
    "zlib License, IJG License, BSD 3-Clause") echo "Zlib IJG BSD-3-clause" ;;
    "libpng License") echo Libpng ;;
    "libtiff License"*) echo libtiff ;;
    "freetype License"*) echo FTL ;;
    "fontconfig License"*) echo fontconfig ;;
    *) echo "$1" | tr ' ' '-' ;;
  esac
}

names=()
comments=()
while IFS='|' read -r name licence; do
  for n in $(short_names "$licence"); do names+=("$n"); done
  comments+=(" $name: $licence")
done < <(vips_licence_rows "$vips")
mapfile -t names < <(printf '%s\n' "${names[@]}" | sort -u)
expression=$(printf '%s\n' "${names[@]}" | paste -sd'&' | sed 's/&/ and /g')
# And what the image library links beside libvips.
mapfile -t names < <(printf '%s\n' "${names[@]}" BSD-3-clause Apache-2.0 | sort -u)

{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: Tobelin"
  echo "Upstream-Contact: The Tobelin developers <tobelin@localhost>"
  echo "Comment: The licence texts and copyright notices of everything bundled are in"
  echo " /usr/share/doc/tobelin/THIRD-PARTY-NOTICES.txt."
  echo
  echo "Files: *"
  echo "Copyright: The Tobelin developers"
  echo "License: LicenseRef-proprietary"
  echo
  echo "Files: usr/bin/tobelin"
  echo "Copyright: The Tobelin developers; Unicode, Inc. and others (ICU)"
  echo "License: LicenseRef-proprietary and LicenseRef-ICU"
  echo "Comment: ICU's libicuuc is linked into the program."
  echo
  echo "Files: $libdir/libtobelin_images.so"
  echo "Copyright: The Tobelin developers; the JPEG XL project authors (jpegli);"
  echo " Google LLC and the highway contributors (highway)"
  echo "License: LicenseRef-proprietary and BSD-3-clause and Apache-2.0"
  echo "Comment: jpegli $(jpegli_version jpegli) and highway $(jpegli_version highway) are linked into"
  echo " Tobelin's image code."
  echo
  echo "Files: $libdir/$vips_so"
  echo "Copyright: John Cupitt and the libvips contributors, and the authors of the"
  echo " libraries built into it, as THIRD-PARTY-NOTICES.txt gives them"
  echo "License: $expression"
  echo "Comment: libvips $(vips_library_version "$vips" vips) from the npm package $(vips_package_field "$vips" name) $(vips_package_field "$vips" version),"
  echo " built by https://github.com/lovell/sharp-libvips; the libraries in it and"
  echo " their licences:"
  printf '%s\n' "${comments[@]}"
  echo
  echo "License: LicenseRef-proprietary"
  echo " Tobelin's own code belongs to the Tobelin developers; all rights reserved."
  echo
  echo "License: LicenseRef-ICU"
  echo " ICU's own LICENSE (the Unicode licence of its release); its text, with"
  echo " the licences of the parts ICU holds, is in"
  echo " /usr/share/doc/tobelin/THIRD-PARTY-NOTICES.txt."
  for n in "${names[@]}"; do
    echo
    echo "License: $n"
    case $n in
      LGPL-3+) echo " On Debian systems the text of the GNU Lesser General Public License"
               echo " version 3 is in /usr/share/common-licenses/LGPL-3." ;;
      MPL-2.0) echo " On Debian systems the text of the Mozilla Public License 2.0 is in"
               echo " /usr/share/common-licenses/MPL-2.0." ;;
      Apache-2.0) echo " On Debian systems the text of the Apache License 2.0 is in"
                  echo " /usr/share/common-licenses/Apache-2.0." ;;
      *) echo " The text, with each library's copyright notices, is in"
         echo " /usr/share/doc/tobelin/THIRD-PARTY-NOTICES.txt." ;;
    esac
  done
} > "$out"
