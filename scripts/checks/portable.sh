#!/usr/bin/env bash
# Checks the portable Linux download (scripts/packaging/portable.sh) on this
# machine, which has Debian's own Tcl/Tk and tkdnd installed: unpacked into a
# folder whose path has spaces, shell characters, Japanese and an emoji,
#   - its notices name every library it holds, and Tcl and Tk name no
#     folder of the build's cache;
#   - no file needs a glibc newer than 2.35, and every library resolves,
#     each symbol included, with the folder's own copies first;
#   - the processing tests of the test build pass on the folder's C++
#     runtime, libvips and image library;
#   - without a display, or without tkdnd, it says why in one line and
#     exits 1;
#   - the menu scripts write a valid entry for that path and take it away;
#   - a real drop of three files and a run work, and Tcl, Tk, tkdnd, libvips
#     and the C++ runtime are the folder's own, even with TCL_LIBRARY and
#     TCLLIBPATH pointing at the system's.
# Needs the test build (scripts/test.sh) for its window closer.
#   bash scripts/checks/portable.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
compgen -G 'build-package/Tobelin-*-linux-x86_64.tar.gz' >/dev/null || bash scripts/packaging/portable.sh
tarball=$(ls build-package/Tobelin-*-linux-x86_64.tar.gz)
scratch=$(mktemp -d /tmp/tobelin-portable.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
place="$scratch/my apps \$HOME 'x' 写真🙂"
mkdir -p "$place"
tar -C "$place" -xzf "$tarball"
folder="$place/Tobelin"
fail() { echo "portable: $*" >&2; exit 1; }

bash scripts/packaging/check_notices.sh "$folder/THIRD-PARTY-NOTICES.txt" "$folder"
# The folders that Tcl and Tk search by themselves are none of the build's.
source scripts/deps/cache.sh
named=$(grep -lF "$(cache_root)" "$folder/lib/libtcl8.6.so" "$folder/lib/libtk8.6.so" || true)
[[ -z $named ]] || fail "these name the build's cache: $named"

mapfile -t elves < <(find "$folder" -type f \( -name tobelin -o -name '*.so' -o -name '*.so.*' \) | sort)
newest=$(for file in "${elves[@]}"; do objdump -T "$file"; done | grep -oE 'GLIBC_[0-9.]+' | sort -uV | tail -n 1)
echo "portable: the newest glibc interface used is $newest"
[[ $(printf '%s\n' "$newest" GLIBC_2.35 | sort -V | tail -n 1) == GLIBC_2.35 ]] ||
  fail "needs $newest, newer than Ubuntu 22.04's GLIBC_2.35"
for file in "${elves[@]}"; do
  runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [[ -z $runpath || $runpath == '$ORIGIN'* ]] || fail "$file has a run path outside the folder: $runpath"
  # The image library and libvips resolve as the program loads them.
  problems=$(LD_LIBRARY_PATH="$folder/lib" ldd -r "$file" 2>&1 | grep -E 'not found|undefined symbol' || true)
  [[ -z $problems ]] || fail "$file: $problems"
done
program_libraries=$(ldd "$folder/tobelin")
for name in libtcl8.6.so libtk8.6.so libstdc++.so.6 libgcc_s.so.1; do
  grep -qF "$name => $folder/lib/$name" <<<"$program_libraries" || fail "the program does not take its own $name"
done

# The C++ runtime is linked here from GCC's archive: the processing tests
# (threads, exceptions through libvips, file system, streams) run on it.
tests_libraries=$(LD_LIBRARY_PATH="$folder/lib" ldd build/tests/processing_tests)
for name in libstdc++.so.6 libgcc_s.so.1 "$(basename "$(ls "$folder"/lib/libvips-cpp.so.*)")"; do
  grep -qF "$name => $folder/lib/$name" <<<"$tests_libraries" || fail "the tests do not take the folder's $name"
done
source scripts/checks/shards.sh
in_shards env LD_LIBRARY_PATH="$folder/lib" -- build/tests/processing_tests --gtest_brief=1 \
  >"$scratch/tests.log" 2>&1 ||
  { cat "$scratch/tests.log" >&2; fail "the processing tests fail on the folder's libraries"; }
echo "portable: $shards_passed processing tests pass on the folder's C++ runtime and libvips"

# PROGRAM must say why it cannot start in one line and exit 1.
refuses_to_start() {
  local what=$1 status=0 message
  shift
  message=$("$@" 2>&1) || status=$?
  [[ $status == 1 && $(wc -l <<<"$message") == 1 && $message == "tobelin: "* ]] ||
    fail "$what: exit $status, \"$message\""
  echo "portable: $what: $message"
}
refuses_to_start "without a display" env -u DISPLAY "$folder/tobelin"
broken="$scratch/without tkdnd/Tobelin"
mkdir -p "$(dirname "$broken")"
cp -a "$folder" "$broken"
rm -r "$broken/lib/tkdnd2.6"
refuses_to_start "without tkdnd" xvfb-run -a "$broken/tobelin"
rm -rf "$(dirname "$broken")"

# The menu entry, in a home of its own.
home="$scratch/home"
mkdir -p "$home"
HOME=$home "$folder/install-menu-entry.sh" >/dev/null
entry="$home/.local/share/applications/org.tobelin.tobelin.desktop"
desktop-file-validate "$entry"
# The quoting that the desktop entry rules ask for: \ " ` $ escaped inside
# the quotes and each backslash then doubled; % doubled.
expected="Exec=\"$scratch/my apps \\\\\$HOME 'x' 写真🙂/Tobelin/tobelin\""
[[ $(grep '^Exec=' "$entry") == "$expected" ]] || fail "$(grep '^Exec=' "$entry") is not $expected"
installed=$(cd "$home" && find . -type f | sort)
[[ $(wc -l <<<"$installed") == 6 ]] || fail "the menu script wrote: $installed"
HOME=$home "$folder/remove-menu-entry.sh" >/dev/null
[[ -z $(find "$home" -type f) ]] || fail "left behind: $(find "$home" -type f)"
echo "portable: the menu entry was written for the folder's path and removed"

dpkg-query -W -f='${Status}\n' libtcl8.6 libtk8.6 tkdnd | grep -vq 'install ok installed' &&
  fail "this check needs Debian's Tcl/Tk and tkdnd installed"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  bash tests/window/installed_window_check.sh --loaded-from "$folder" "$repo/build/tests/close_window" \
  env TCL_LIBRARY=/usr/share/tcltk/tcl8.6 TCLLIBPATH=/usr/lib/tkdnd2.6 "$folder/tobelin"
echo "portable: checked on this machine"
