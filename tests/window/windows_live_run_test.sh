#!/usr/bin/env bash
# The Windows program's window through a long run under Wine: Windows' own
# question, WM_NULL through SendMessageTimeout, answered within a second
# every 250 ms to the end, and a click on "ファイル選択" made during the
# run passed over. Needs DISPLAY (scripts/windows/test.sh).
#   windows_live_run_test.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
dpi=96
source "$here/window_driver.sh"

# Five 48-megapixel PNGs of noise, each seconds of work alone, too large to
# wait for their turn, so rewritten one after another, among photographs.
mkdir -p "$photos"
vips gaussnoise "$work/noise.v" 8000 6000
vips bandjoin "$work/noise.v $work/noise.v $work/noise.v" "$work/noise3.v"
vips cast "$work/noise3.v" "$work/noise.png[compression=1]" uchar
convert -size 1600x1200 gradient:red-blue "$work/photo.jpg"
files=()
for i in 1 2 3 4 5; do
  cp "$work/photo.jpg" "$photos/photo $i.jpg"
  cp "$work/noise.png" "$photos/big $i.png"
  files+=("$photos/photo $i.jpg" "$photos/big $i.png")
done

bash "$here/../../scripts/windows/wine_run.sh" "$build/tobelin.exe" &
program=$!
locate_window
drag 296 222 "${files[@]}"

bash "$here/../../scripts/windows/wine_run.sh" "$build/ping_windows.exe" Tobelin 完了 \
  "Z:${work//\//\\}\\pings" &
pinger=$!
click 506 671
# Under the run, which has made its folder: "ファイル選択", then typing
# into the width field.
until_within 20 compgen -G "$photos/Processed_*" >/dev/null || fail "the run did not start"
click 78 670
click 211 484
xdotool type --delay 30 123
until_within 240 viewable 完了 || fail "no completion box"
wait "$pinger" || fail "the ping found no window"
bash "$here/close_box.sh" 完了 || fail "the completion box stayed"

out=$(ls -d "$photos"/Processed_* | head -1)
[[ $(ls "$out" | wc -l) == 10 ]] || fail "outputs: $(ls "$out")"
pings=$(wc -l < "$work/pings")
! grep -q none "$work/pings" || fail "$(grep -c none "$work/pings") of $pings calls went unanswered"
(( pings >= 40 )) || fail "the run took under ten seconds: $pings pings"
slowest=$(sort -n "$work/pings" | tail -1)
# The list is empty; and once the window has answered that press, which
# came after all the input under the run, no file dialog is open.
run_until_box 警告 || fail "the list was not emptied after the run"
viewable 処理するファイルを選択してください && fail "the click under the run opened the file dialog"
focus_window Tobelin
xdotool key alt+F4
until_within 20 bash -c "! kill -0 $program 2>/dev/null" || fail "the program did not end"
program=""
echo "$pings calls of SendMessageTimeout during the run, the slowest answered in $slowest ms"
