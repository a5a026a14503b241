#!/usr/bin/env bash
# Builds what the portable Linux download carries beside the program, once,
# into a cache folder keyed by the versions; prints the folder on its last
# line:
#   tcltk/     Tcl and Tk 8.6.13, built from Debian's source packages (the
#              versions of the Windows build), with their script libraries
#   tkdnd2.6/  Debian 12's tkdnd 2.6: its library reaches Tcl and Tk only
#              through their stubs, so it loads into this Tcl/Tk too
#   runtime/   libstdc++.so.6 and libgcc_s.so.1 of this system's GCC 12
#   licenses/  their licence and copyright files, and their versions
# The C++ runtime is ours because the prebuilt libvips names libstdc++.so.6:
# one runtime must serve it and the program, and Debian 12's own copy needs
# glibc 2.36 for one function (arc4random). It is linked again here from
# Debian's PIC archive of the same libstdc++ with its symbol versions, that
# one function taken from getrandom, so that it runs on glibc 2.35.
# For arm64, all of it is cross-built, and tkdnd is Debian 12's arm64 package.
#   bash scripts/deps/portable.sh [amd64|arm64]
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/deps/tcltk_sources.sh
gcc_major=12
recipe=2   # bump when the way the dependencies are built changes

arch=${1:-amd64}
case $arch in
  # Debian 12's tkdnd of each architecture (amd64's was rebuilt once).
  amd64) triple=x86_64-linux-gnu setup=--portable name=portable-deps tkdnd_version=2.6-1.1+b1 ;;
  arm64) triple=aarch64-linux-gnu setup=--arm64 name=portable-deps-arm64 tkdnd_version=2.6-1.1 ;;
  *) echo "usage: $0 [amd64|arm64]" >&2; exit 2 ;;
esac
host=()
[[ $arch == "$(dpkg --print-architecture)" ]] || host=(--host="$triple")

# The cache is keyed by the runtime archive's version: the set-up runs
# only when that is not installed yet, and again before a build.
gcc_version=$(dpkg-query -W -f='${Version}' "libstdc++-$gcc_major-pic:$arch" 2>/dev/null) || {
  bash scripts/setup.sh "$setup" >&2
  gcc_version=$(dpkg-query -W -f='${Version}' "libstdc++-$gcc_major-pic:$arch")
}
key="tcl${tcl_version}-tk${tk_version}-tkdnd${tkdnd_version}-gcc${gcc_version}-r${recipe}"
source scripts/deps/cache.sh
cache_folder "$name" "$key"

bash scripts/setup.sh "$setup" >&2
export CC=$triple-gcc CXX=$triple-g++
jobs=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-portable-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/licenses" "$out/runtime"

source scripts/deps/debian_source.sh
fetch_debian_source "$work" "tcl8.6=$tcl_version" "tk8.6=$tk_version"
(cd "$work" && for dsc in tcl8.6_*.dsc tk8.6_*.dsc; do dpkg-source --skip-patches -x "$dsc" >&2; done)
(cd "$work" && apt-get download -o APT::Sandbox::User=root -q "tkdnd:$arch=$tkdnd_version" >&2)
tcl_src=$(echo "$work"/tcl8.6-*/)
tk_src=$(echo "$work"/tk8.6-*/)

# Tcl with the zlib of its own sources compiled in, so that it needs no
# libz from the system; Tk with Xft fonts and the screen saver extension.
# Both are built for a prefix that no system has, staged and moved into the
# cache: the folders compiled into them then name no folder of this
# machine. The program sets Tcl's and Tk's script folders itself.
prefix=/nonexistent/tobelin-tcltk
(mkdir "$work/b-tcl" && cd "$work/b-tcl" \
  && ac_cv_header_zlib_h=no "$tcl_src/unix/configure" "${host[@]}" --prefix="$prefix" \
       --enable-threads --enable-shared --disable-rpath >&2 \
  && make -j"$jobs" >&2 && make install INSTALL_ROOT="$work/stage" >&2)
(mkdir "$work/b-tk" && cd "$work/b-tk" \
  && "$tk_src/unix/configure" "${host[@]}" --prefix="$prefix" --enable-threads --enable-shared --disable-rpath \
       --with-tcl="$work/b-tcl" --enable-xft --enable-xss >&2 \
  && make -j"$jobs" >&2 && make install INSTALL_ROOT="$work/stage" >&2)
mv "$work/stage$prefix" "$out/tcltk"

mkdir "$work/tkdnd"
dpkg-deb -x "$work"/tkdnd_*.deb "$work/tkdnd"
cp -r "$work/tkdnd/usr/lib/tkdnd2.6" "$out/"

# libstdc++ from its PIC archive and version map; arc4random, which glibc
# has only since 2.36, from getrandom (2.25), hidden inside. The archive
# lacks the objects of old interfaces kept for compatibility; of those the
# library itself calls istream::ignore(n), which is ignore(n, eof).
cat > "$work/arc4random.c" <<'EOF'
#include <stdint.h>
#include <sys/random.h>

__attribute__((visibility("hidden"))) uint32_t arc4random(void)
{
  uint32_t value;
  while (getrandom(&value, sizeof value, 0) != (ssize_t)sizeof value) {
  }
  return value;
}
EOF
cat > "$work/ignore.cc" <<'EOF'
#include <istream>

namespace std {
template <> basic_istream<char>& basic_istream<char>::ignore(streamsize n)
{
  return ignore(n, traits_type::eof());
}
template <> basic_istream<wchar_t>& basic_istream<wchar_t>::ignore(streamsize n)
{
  return ignore(n, traits_type::eof());
}
}  // namespace std
EOF
pic=/usr/lib/gcc/$triple/$gcc_major
"$CC" -O2 -fPIC -c "$work/arc4random.c" -o "$work/arc4random.o"
"$CXX" -O2 -fPIC -c "$work/ignore.cc" -o "$work/ignore.o"
"$CC" -shared -nodefaultlibs -o "$out/runtime/libstdc++.so.6" -Wl,-soname,libstdc++.so.6 \
  -Wl,--version-script="$pic/libstdc++_pic.map" \
  -Wl,--whole-archive "$pic/libstdc++_pic.a" -Wl,--no-whole-archive "$work/arc4random.o" "$work/ignore.o" \
  -lm -lc -lgcc_s -lgcc
cp "$("$CC" -print-file-name=libgcc_s.so.1)" "$out/runtime/"

# Each library finds the others beside it.
patchelf --set-rpath '$ORIGIN' "$out/tcltk/lib/libtcl8.6.so" "$out/tcltk/lib/libtk8.6.so" \
  "$out/runtime/libstdc++.so.6"

# Licences and versions, for the notices that ship with the program.
cp "$work/tkdnd/usr/share/doc/tkdnd/copyright" "$out/licenses/tkdnd.copyright"
cp "/usr/share/doc/libstdc++-$gcc_major-pic/copyright" "$out/licenses/gcc.copyright"
{
  tcltk_licenses "$tcl_src" "$tk_src" "$out/licenses"
  echo "tkdnd ${tkdnd_version%%-*}"
  echo "tkdnd-package $tkdnd_version"
  echo "gcc ${gcc_version%%-*}"
  echo "gcc-package $gcc_version"
} > "$out/licenses/versions"

cache_complete
