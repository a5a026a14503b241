#!/usr/bin/env bash
# Builds what the Windows program links against, once, into a cache folder
# keyed by the versions: Tcl/Tk 8.6.13 and ICU 72 from Debian's source
# packages. libvips is fetched apart, as on Linux (scripts/deps/vips.sh).
# Prints the cache folder on its last line.
#   bash scripts/deps/windows.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/deps/tcltk_sources.sh
icu_version=72.1-3+deb12u1
recipe=2   # bump when the way the dependencies are built changes

key="tcl${tcl_version}-tk${tk_version}-icu${icu_version}-r${recipe}"
source scripts/deps/cache.sh
cache_folder windows-deps "$key"

bash scripts/setup.sh --windows >&2
host=x86_64-w64-mingw32
jobs=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# Sources from Debian.
source scripts/deps/debian_source.sh
fetch_debian_source "$work" "tcl8.6=$tcl_version" "tk8.6=$tk_version" "icu=$icu_version"
(cd "$work" && for dsc in tcl8.6_*.dsc tk8.6_*.dsc; do dpkg-source --skip-patches -x "$dsc" >&2; done \
  && dpkg-source -x icu_*.dsc >&2)

# Their licences and versions, for the notices that ship with the program;
# zlib1.dll is the one that Tcl's source carries.
tcl_src=$(echo "$work"/tcl8.6-*/)
tk_src=$(echo "$work"/tk8.6-*/)
icu_root=$(echo "$work"/icu-*/)
mkdir -p "$out/licenses"
cp "$(find "$icu_root" -maxdepth 2 -name LICENSE | sort | head -n 1)" "$out/licenses/icu.LICENSE"
cp "$icu_root/debian/copyright" "$out/licenses/icu.copyright"
{
  tcltk_licenses "$tcl_src" "$tk_src" "$out/licenses"
  echo "icu ${icu_version%%-*}"
} > "$out/licenses/versions"

# Tcl and Tk, with threads, installed into the cache.
(mkdir "$work/b-tcl" && cd "$work/b-tcl" \
  && ../tcl8.6-*/win/configure --host=$host --enable-64bit --enable-threads --prefix="$out/tcltk" >&2 \
  && make -j"$jobs" >&2 && make install >&2)
(mkdir "$work/b-tk" && cd "$work/b-tk" \
  && ../tk8.6-*/win/configure --host=$host --enable-64bit --enable-threads --prefix="$out/tcltk" \
       --with-tcl="$work/b-tcl" >&2 \
  && make -j"$jobs" >&2 && make install >&2)

# ICU: the cross tools' description from a host configure, then only the
# common library and the stub data, static. Case mapping and the character
# properties are compiled into common: no data file is needed.
icu_src=$(echo "$work"/icu-*/source)
icu_flags=(--disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-tools)
(mkdir "$work/b-icu-host" && cd "$work/b-icu-host" && "$icu_src/configure" "${icu_flags[@]}" >&2 \
  && make config/icucross.mk config/icucross.inc >&2)
(mkdir -p "$work/b-icu/lib" && cd "$work/b-icu" \
  && "$icu_src/configure" --host=$host --with-cross-build="$work/b-icu-host" --enable-static --disable-shared \
       "${icu_flags[@]}" --with-data-packaging=static CXXFLAGS="-O2 -std=c++17" >&2 \
  && make -j"$jobs" -C stubdata >&2 && make -j"$jobs" -C common >&2)
mkdir -p "$out/icu/lib" "$out/icu/include"
cp "$work/b-icu/lib/libsicuuc.a" "$work/b-icu/stubdata/libsicudt.a" "$out/icu/lib/"
cp -r "$icu_src/common/unicode" "$out/icu/include/"

# Wine 8.0 lacks ProcessPrng, which the libvips DLL imports; Windows 10 has
# it. A stub for the test prefix only: it is never shipped.
mkdir -p "$out/wine-test"
cat > "$work/prng.c" <<'EOF'
#include <windows.h>
#include <ntsecapi.h>
BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T len)
{
  while (len) {
    ULONG n = len > 0x40000000 ? 0x40000000 : (ULONG)len;
    if (!RtlGenRandom(data, n)) return FALSE;
    data += n;
    len -= n;
  }
  return TRUE;
}
EOF
printf 'LIBRARY bcryptprimitives.dll\nEXPORTS\n  ProcessPrng\n' > "$work/prng.def"
$host-gcc -O2 -shared -o "$out/wine-test/bcryptprimitives.dll" "$work/prng.c" "$work/prng.def" -ladvapi32

cache_complete
