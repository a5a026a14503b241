#!/usr/bin/env bash
# The Windows program's window under Wine, used as a person would: a real
# drag from a second program (Wine turns it into WM_DROPFILES), clicks and
# keys, the boxes answered with Return. Needs DISPLAY (scripts/windows/test.sh).
# At a system DPI other than 96 (tests/window/windows_dpi_test.sh sets it), the
# window is only given a drop and a run, at the places scaled to it.
#   windows_window_test.sh BUILD_DIR [DPI]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
dpi=${2:-96}
source "$here/window_driver.sh"

# The drop files, and one only for the label.
make_drop_files
echo label > "$photos/label.txt"
windows_path() { echo "Z:${1//\//\\}"; }

bash "$here/../../scripts/windows/wine_run.sh" "$build/tobelin.exe" &
program=$!
locate_window

close_program() {
  # Closing the window (Alt+F4, which Wine turns into WM_CLOSE) ends the program.
  focus_window Tobelin
  xdotool key alt+F4
  until_within 20 bash -c "! kill -0 $program 2>/dev/null" || fail "the program did not end"
  program=""
}

# Onto the label: nothing. Onto the list: three files, in this order.
drag 196 20 "$photos/label.txt"
drag 296 222 "$photos/写真 ONE.JPG" "$photos/notes b.txt" "$work/plain/{braces}.txt"

# At another DPI, the dropped files are run with the default settings: the
# entries' places there follow the fonts, not the design.
if (( dpi != 96 )); then
  run_until_box 完了 || fail "no completion box at $dpi dpi"
  out=$(ls -d "$photos"/Processed_* | head -1)
  [[ -d $out && -f $out/写真-one.jpg && -f $out/notes-b.txt && -f $out/{braces}.txt ]] ||
    fail "outputs at $dpi dpi: $(ls "$out")"
  [[ $(vipsheader -f width "$out/写真-one.jpg") == 1200 ]] || fail "the photo changed its width"
  close_program
  echo "at $dpi dpi the window was $(px 600)x$(px 700), took a drop and ran"
  exit 0
fi

# Numbered names show the order; then "処理実行".
click 291 454
xdotool type --delay 30 trip
click 211 484
xdotool type --delay 30 640
run_until_box 完了 || fail "no completion box"
out=$(ls -d "$photos"/Processed_* | head -1)
[[ -d $out ]] || fail "no output folder beside the first file"
[[ $(ls "$out" | sort | tr '\n' ' ') == "trip-1.jpg trip-2.txt trip-3.txt " ]] ||
  fail "outputs: $(ls "$out")"
[[ $(vipsheader -f width "$out/trip-1.jpg") == 640 ]] || fail "the photo is not 640 wide"
[[ $(cat "$out/trip-2.txt") == notes && $(cat "$out/trip-3.txt") == braces ]] ||
  fail "outputs out of order"

# The completed run reset the window: an empty list is refused.
run_until_box 警告 || fail "the list was not emptied after the run"

# "リストをクリア" empties the list again.
drag 296 222 "$photos/notes b.txt"
click 196 670
run_until_box 警告 || fail "リストをクリア left the list filled"

# The file dialog adds two files at once, one with Japanese in its name:
# into their folder, then both names, as a person types them there.
title=処理するファイルを選択してください
click_until_up 78 670 "$title" || fail "no file dialog"
focus_window "$title"
# Texts are pasted, as xdotool's typing of kanji is not reliable under
# Wine: a second program owns the clipboard and hands it over as UTF-8.
# The keys wait until the dialog is active with its name field in focus.
paste() {
  printf '%s' "$1" > "$work/clip"
  wish "$here/clipboard_owner.tcl" "$work/clip" &
  source_pid=$!
  until_within 10 test -s "$work/clip.owned" || fail "no clipboard"
  bash "$here/../../scripts/windows/wine_run.sh" "$build/await_typing.exe" "$title" ||
    fail "the file dialog never took typing"
  xdotool key ctrl+a ctrl+v Return
  kill "$source_pid"; wait "$source_pid" 2>/dev/null || true
  rm -f "$work/clip.owned"
  source_pid=""
}
paste "$(windows_path "$photos")\\"
paste '"notes b.txt" "写真 ONE.JPG"'
until_within 20 gone "$title" || fail "the file dialog stayed"
run_until_box 完了 || fail "no completion box after the dialog"
second=$(ls -d "$photos"/Processed_* | grep -v "^$out\$" | head -1)
[[ -n $second ]] || second=$out
[[ -f $second/notes-b.txt && -f $second/写真-one.jpg ]] || fail "the chosen files were not written: $(ls "$second")"

close_program
echo "the window took drops, ran, reset, and took two files from the dialog"
