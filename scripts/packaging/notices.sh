#!/usr/bin/env bash
# Writes the THIRD-PARTY-NOTICES.txt of one download: which of its files
# hold others' code, each library in them with its version and licence,
# where the sources of the LGPL parts are, and the licence texts. All of it
# comes from files that travel with what is bundled: the libvips package's
# package.json, versions.json and licensing table; the copyright files of
# Debian's packages of the same libraries; the licence files of the ICU
# source whose stub data Linux links (scripts/deps/icu_stubdata.sh), and of the
# Tcl, Tk and ICU sources that the Windows dependencies are built from
# (their cache's licenses/) and the portable Linux folder
# (scripts/deps/portable.sh); and mingw-w64's and NSIS's copyright files.
#   notices.sh linux VIPS_DIR ICU_DIR OUT
#   notices.sh portable VIPS_DIR ICU_DIR DEPS_DIR OUT
#   notices.sh windows VIPS_DIR DEPS_DIR OUT
#   notices.sh --packages     the Debian packages it reads from
# JPEGLI_DIR names the folder that scripts/deps/jpegli.sh printed for the
# platform: jpegli and highway are linked into the image library.
set -euo pipefail
source "$(dirname "$0")/vips_package_info.sh"

# The libraries of the libvips package's licensing table, and the Debian
# package whose copyright file holds the same library's licence and notices
# (mozjpeg's licence file is libjpeg-turbo's; zlib-ng keeps zlib's licence;
# libnsgif is part of libvips's sources). Where Debian 13 renamed a library
# in its move to 64-bit time, its name comes first.
declare -A debian_package=(
  [aom]=libaom3 [cairo]=libcairo2 [cgif]=libcgif0 [expat]=libexpat1
  [fontconfig]=libfontconfig1 [freetype]=libfreetype6 [fribidi]=libfribidi0
  [glib]="libglib2.0-0t64 libglib2.0-0" [harfbuzz]=libharfbuzz0b [highway]="libhwy1t64 libhwy1"
  [lcms]=liblcms2-2 [libarchive]="libarchive13t64 libarchive13" [libexif]=libexif12 [libffi]=libffi8
  [libheif]=libheif1 [libimagequant]=libimagequant0 [libnsgif]="libvips42t64 libvips42"
  [libpng]="libpng16-16t64 libpng16-16" [librsvg]=librsvg2-2 [libtiff]=libtiff6
  [libvips]="libvips42t64 libvips42" [libwebp]=libwebp7 [libxml2]=libxml2
  [mozjpeg]=libjpeg62-turbo [pango]=libpango-1.0-0 [pixman]=libpixman-1-0 [zlib-ng]=zlib1g
)
# The first of a library's package names that this system has installed,
# or for --packages, that apt knows (asked only where none is installed:
# apt-cache takes a good part of a second each time).
# shellcheck disable=SC2086  # the candidates are words
installed_packages=$({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' ${debian_package[*]} \
  2>/dev/null || true; } | awk '$1 == "ii" { print $2 }')
installed() { grep -qxF "$1" <<<"$installed_packages"; }
known_to_apt() { apt-cache show "$1" >/dev/null 2>&1; }
package_of() {  # the test, then the candidates
  local test=$1 candidate
  shift
  for candidate in "$@"; do installed "$candidate" && { echo "$candidate"; return; }; done
  if (( $# > 1 )); then
    for candidate in "$@"; do "$test" "$candidate" && { echo "$candidate"; return; }; done
  fi
  echo "${!#}"  # the only one, or none: the last, so that a missing file names it
}
# Where the LGPL libraries publish their sources.
declare -A source_home=(
  [libvips]=https://github.com/libvips/libvips [glib]=https://gitlab.gnome.org/GNOME/glib
  [pango]=https://gitlab.gnome.org/GNOME/pango [librsvg]=https://gitlab.gnome.org/GNOME/librsvg
  [fribidi]=https://github.com/fribidi/fribidi [libexif]=https://github.com/libexif/libexif
  [libheif]=https://github.com/strukturag/libheif [proxy-libintl]=https://github.com/frida/proxy-libintl
)
# The MIT licence as Debian writes it, for a library no Debian package has.
mit_text_package=libcgif0

if [[ ${1:-} == --packages ]]; then
  for candidates in "${debian_package[@]}" "$mit_text_package"; do
    # shellcheck disable=SC2086  # the candidates are words
    package_of known_to_apt $candidates
  done | sort -u
  exit 0
fi
platform=$1
vips=$2
out=${!#}

jpegli=${JPEGLI_DIR:?the folder of scripts/deps/jpegli.sh}
jpegli_version() { sed -n "s/^$1 //p" "$jpegli/licenses/versions"; }

rule() { printf '%s\n' "==============================================================================="; }
thin() { printf '%s\n' "-------------------------------------------------------------------------------"; }
copyright_of() { echo "/usr/share/doc/$1/copyright"; }
# One line, also where the package is installed for a second architecture.
debian_version() { dpkg-query -W -f='${Version}\n' "$1" | head -n 1; }
# A version of what the Windows or portable dependencies are built from.
dep_version() { sed -n "s/^$1 //p" "$deps/licenses/versions"; }
if [[ $platform == windows ]]; then
  deps=$3
  icu_licenses=$deps/licenses
  icu_version=$(dep_version icu)
else
  icu=$3   # the folder that scripts/deps/icu_stubdata.sh prints
  icu_licenses=$icu/licenses
  icu_version=$(cat "$icu/version")
  if [[ $platform == portable ]]; then deps=$4; fi
fi

vips_package=$(vips_package_field "$vips" name)
vips_package_version=$(vips_package_field "$vips" version)
vips_version_text=$(vips_library_version "$vips" vips)
vips_series=${vips_version_text%.*}   # 8.18, whose builds share the interface
referred_licences=()
refer() {  # remembers the texts under /usr/share/common-licenses a file names
  local name
  while read -r name; do
    [[ -n $name && -f /usr/share/common-licenses/$name ]] && referred_licences+=("$name")
  done < <(grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$1" | sed 's|.*/||' | sort -u)
}

{
  echo "Third-party notices for Tobelin ($platform)"
  echo
  echo "Tobelin's own code is by the Tobelin developers. The files of this download"
  echo "listed below also hold, or are, other people's software, used under the"
  echo "licences named here. The licence texts and copyright notices follow, each as"
  echo "the library's own package carries it."
  echo
  rule
  echo "Files"
  rule
  if [[ $platform == windows ]]; then
    echo "File: tobelin.exe          Tobelin, with ICU $icu_version and the mingw-w64 runtime"
    echo "                           (GCC's libstdc++ and libgcc, winpthreads) linked in"
    echo "File: tobelin_images.dll   Tobelin's image code, with libvips's C++ interface"
    echo "                           ($vips_version_text), jpegli $(jpegli_version jpegli), highway $(jpegli_version highway)"
    echo "                           and the mingw-w64 runtime linked in"
    echo "File: libvips-42.dll       libvips $vips_version_text and the libraries built into it"
    echo "File: tcl86.dll            Tcl $(dep_version tcl); its scripts in lib\\tcl8 and lib\\tcl8.6"
    echo "File: tk86.dll             Tk $(dep_version tk); its scripts in lib\\tk8.6"
    echo "File: zlib1.dll            zlib $(dep_version zlib), as Tcl's sources carry it"
    echo "The installer and uninstall.exe are made with NSIS $(debian_version nsis | sed 's/-.*//')."
  else
    echo "File: tobelin              Tobelin, with ICU $icu_version linked in"
    echo "File: libtobelin_images.so Tobelin's image code, with jpegli $(jpegli_version jpegli) and"
    echo "                           highway $(jpegli_version highway) linked in"
    echo "File: $(vips_so_name "$vips")   libvips $vips_version_text and the libraries built into it"
    if [[ $platform == portable ]]; then
      echo "File: libtcl8.6.so         Tcl $(dep_version tcl), with zlib $(dep_version zlib) from Tcl's sources"
      echo "                           linked in; its scripts in lib/tcl8 and lib/tcl8.6"
      echo "File: libtk8.6.so          Tk $(dep_version tk); its scripts in lib/tk8.6"
      echo "File: libtkdnd2.6.so       tkdnd $(dep_version tkdnd) (Debian's package $(dep_version tkdnd-package));"
      echo "                           its scripts in lib/tkdnd2.6"
      echo "File: libstdc++.so.6       GCC $(dep_version gcc)'s C++ runtime, from Debian's libstdc++ archive"
      echo "File: libgcc_s.so.1        GCC $(dep_version gcc)'s runtime support library"
      echo "The C library and the X11 libraries come from the system."
    else
      echo "Tcl/Tk, tkdnd and the C and C++ runtimes come from the system's own packages,"
      echo "each with its copyright file in /usr/share/doc."
    fi
  fi
  echo

  rule
  echo "libvips $vips_version_text and the libraries built into it"
  rule
  echo "From the npm package $vips_package $vips_package_version"
  echo "(https://www.npmjs.com/package/$vips_package), built by"
  echo "https://github.com/lovell/sharp-libvips. Versions as its versions.json gives"
  echo "them; licences as its licensing table names them."
  echo
  printf '  %-16s %-12s %s\n' Library Version Licence
  lgpl=()
  while IFS='|' read -r name licence; do
    printf '  %-16s %-12s %s\n' "$name" "$(vips_library_version "$vips" "$name")" "$licence"
    [[ $licence == LGPL* ]] && lgpl+=("$name")
  done < <(vips_licence_rows "$vips")
  echo
  echo "The libraries under the LGPL are used under version 3 of the GNU Lesser"
  echo "General Public License, through the \"any later version\" clause of the LGPL"
  echo "2 or 2.1. Their sources, at the versions above, are published by their"
  echo "projects:"
  for name in "${lgpl[@]}"; do
    printf '  %-16s %s\n' "$name" "${source_home[$name]:-from its project}"
  done
  echo "and the recipe that builds them into one library is at"
  echo "https://github.com/lovell/sharp-libvips (tag v$vips_package_version)."
  if [[ $platform == windows ]]; then
    echo "libvips-42.dll is a file of its own, loaded by tobelin_images.dll: you may"
    echo "replace it with your own build of libvips $vips_series with the same interface."
    echo "libvips's C++ interface is compiled into tobelin_images.dll from the"
    echo "cplusplus/ folder of the same libvips sources."
  else
    echo "$(vips_so_name "$vips") is a file of its own, loaded by libtobelin_images.so"
    echo "from the same folder: you may replace it with your own build of libvips"
    echo "$vips_series with the same interface."
  fi
  echo
  while IFS='|' read -r name licence; do
    thin
    echo "$name $(vips_library_version "$vips" "$name"): $licence"
    thin
    package=${debian_package[$name]:-}
    # shellcheck disable=SC2086  # the candidates are words
    [[ -n $package ]] && package=$(package_of installed $package)
    if [[ -n $package ]]; then
      echo "Licence and notices as Debian's package $package $(debian_version "$package") carries them:"
      echo
      cat "$(copyright_of "$package")"
      refer "$(copyright_of "$package")"
    elif [[ $licence == LGPL* ]]; then
      echo "The GNU Lesser General Public License, version 3: its text is at the end."
    elif [[ $licence == MIT* ]]; then
      echo "Copyright: the $name authors. The MIT License, as Debian writes it:"
      echo
      sed -n '/^License: MIT$/,/^$/p' "$(copyright_of "$mit_text_package")"
    else
      echo "Licence: $licence."
    fi
    echo
  done < <(vips_licence_rows "$vips")
  referred_licences+=(LGPL-3 GPL-3)   # the LGPL, and the GPL it builds on

  rule
  echo "jpegli $(jpegli_version jpegli) and highway $(jpegli_version highway), the JPEG encoder in the image library"
  rule
  echo "jpegli from Debian's source package jpeg-xl, highway from Debian's source"
  echo "package highway, built into the image library with the libjpeg API headers"
  echo "of libjpeg-turbo $(jpegli_version libjpeg-turbo)."
  echo
  thin
  echo "jpegli (the JPEG XL project): BSD 3-Clause, with a patent grant"
  thin
  cat "$jpegli/licenses/jpegli.LICENSE"
  echo
  cat "$jpegli/licenses/jpegli.PATENTS"
  echo
  thin
  echo "highway: Apache License 2.0 (it is also offered under BSD 3-Clause)"
  thin
  cat "$jpegli/licenses/highway.LICENSE"
  echo
  thin
  echo "libjpeg-turbo's libjpeg API headers: the IJG licence and BSD 3-Clause"
  thin
  cat "$jpegli/licenses/libjpeg-turbo.LICENSE.md"
  echo
  cat "$jpegli/licenses/libjpeg-turbo.README.ijg"
  echo

  rule
  echo "ICU $icu_version: the Unicode licence (and the licences of the parts ICU holds)"
  rule
  echo "From Debian's source package; ICU's LICENSE, then Debian's copyright file:"
  echo
  cat "$icu_licenses/icu.LICENSE"
  echo
  cat "$icu_licenses/icu.copyright"
  refer "$icu_licenses/icu.copyright"
  echo

  if [[ $platform != linux ]]; then
    for part in "tcl Tcl" "tk Tk"; do
      read -r part title <<<"$part"
      rule
      echo "$title $(dep_version "$part"): the Tcl/Tk licence (BSD-style)"
      rule
      echo "Built from Debian's source package; its licence file, then Debian's copyright file:"
      echo
      cat "$deps/licenses/$part.license.terms"
      echo
      cat "$deps/licenses/$part.copyright"
      refer "$deps/licenses/$part.copyright"
      echo
    done
    rule
    echo "zlib $(dep_version zlib): the zlib licence"
    rule
    if [[ $platform == windows ]]; then
      echo "zlib1.dll as Tcl's sources carry it; zlib's README, which holds its licence:"
    else
      echo "In libtcl8.6.so, as Tcl's sources carry it; zlib's README, which holds its licence:"
    fi
    echo
    cat "$deps/licenses/zlib.README"
    echo
  fi
  if [[ $platform == portable ]]; then
    for part in "tkdnd|tkdnd $(dep_version tkdnd): the Tcl/Tk licence (BSD-style)" \
                "gcc|GCC's runtime libraries $(dep_version gcc) (GPL 3 with the GCC Runtime Library Exception)"; do
      rule
      echo "${part#*|}"
      rule
      echo "Debian's copyright file for them:"
      echo
      cat "$deps/licenses/${part%%|*}.copyright"
      refer "$deps/licenses/${part%%|*}.copyright"
      echo
    done
  fi
  if [[ $platform == windows ]]; then
    # The runtime linked into the program and its DLLs, and the installer's
    # own code.
    for part in "mingw-w64-common|The mingw-w64 runtime and winpthreads (Zope Public License, MIT and others)" \
                "gcc-mingw-w64-base|GCC's runtime libraries (GPL 3 with the GCC Runtime Library Exception)" \
                "nsis|NSIS, in the installer and uninstall.exe (zlib/libpng licence and others)"; do
      package=${part%%|*}
      rule
      echo "${part#*|}"
      rule
      echo "As Debian's package $package $(debian_version "$package") carries them:"
      echo
      cat "$(copyright_of "$package")"
      refer "$(copyright_of "$package")"
      echo
    done
  fi

  rule
  echo "Licence texts referred to above (Debian keeps them in /usr/share/common-licenses)"
  rule
  for name in $(printf '%s\n' "${referred_licences[@]}" | sort -u); do
    thin
    echo "$name"
    thin
    cat "/usr/share/common-licenses/$name"
    echo
  done
} > "$out.tmp"
mv "$out.tmp" "$out"
