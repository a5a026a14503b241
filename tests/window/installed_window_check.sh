#!/usr/bin/env bash
# An installed Tobelin used as a person would, from the X server's side: a
# real drag of three files from a second program onto the list, "処理実行",
# the three outputs beside the first file, the box answered with Return,
# the window closed. Needs DISPLAY.
#   installed_window_check.sh [--loaded-from DIR] CLOSE_WINDOW COMMAND...
# CLOSE_WINDOW is tests/close_window of a build; COMMAND starts the program
# itself (no wrapper process). With --loaded-from, Tcl, Tk, tkdnd, libvips,
# the C++ runtime and any ICU that the program has loaded by the end of the
# run must all be files under DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
loaded_from=""
if [[ $1 == --loaded-from ]]; then
  loaded_from=$(realpath "$2")
  shift 2
fi
close_window=$1
shift
dpi=96
source "$here/window_driver.sh"
make_drop_files

"$@" &
program=$!
locate_window
drag 296 222 "$photos/写真 ONE.JPG" "$photos/notes b.txt" "$work/plain/{braces}.txt"
run_until_box 完了 || fail "no completion box"
out=$(ls -d "$photos"/Processed_* | head -1)
[[ -d $out && -f $out/写真-one.jpg && -f $out/notes-b.txt && -f $out/{braces}.txt ]] ||
  fail "outputs: $(ls "$out")"
[[ $(vipsheader -f width "$out/写真-one.jpg") == 1200 ]] || fail "the photo changed its width"
[[ $(cat "$out/notes-b.txt") == notes && $(cat "$out/{braces}.txt") == braces ]] ||
  fail "the copies differ from their sources"
if [[ -n $loaded_from ]]; then
  # Every one of them is mapped by now: the image library loads at the run.
  # The path is all that follows the fifth field, spaces and all.
  mapped=$(sed -nE 's|^([^ ]+ +){5}(/.*)|\2|p' "/proc/$program/maps" | sort -u)
  for name in libtcl8.6.so libtk8.6.so libtkdnd2.6.so libvips-cpp.so libstdc++.so.6 libgcc_s.so.1; do
    grep -q "/$name" <<<"$mapped" || fail "$name is not loaded"
  done
  foreign=$(grep -E '/(libtcl|libtk|libtkdnd|libvips|libstdc\+\+|libgcc_s|libicu)[^/]*$' <<<"$mapped" |
    LOADED_FROM="$loaded_from/" awk 'index($0, ENVIRON["LOADED_FROM"]) != 1' || true)
  [[ -z $foreign ]] || fail "loaded from outside $loaded_from: $foreign"
  echo "Tcl, Tk, tkdnd, libvips and the C++ runtime all loaded from $loaded_from"
fi
"$close_window" Tobelin
until_within 20 bash -c "! kill -0 $program 2>/dev/null" || fail "the program did not end"
program=""
echo "the installed program took a drop of three files and wrote them"
