#!/usr/bin/env bash
# Real input that a run must pass over, made while the run goes on: a click
# on "リストをクリア" and on "ファイル選択", typing into the width field,
# another quality chosen, then a drag of one more file onto the list. Then,
# once the completion box is up, STOP-FILE for the ping, and Return for the
# box.
#   input_under_run.sh STOP-FILE CLEAR_X CLEAR_Y SELECT_X SELECT_Y WIDTH_X WIDTH_Y
#                      QUALITY_X QUALITY_Y DRAG-COMMAND...
# Exits 2 when the run ended before the input was all made, 1 when the
# drag was not answered or the box did not come; closes the box either way.
here=$(dirname "$0")
source "$here/window_wait.sh"
stop=$1
shift
xdotool mousemove "$1" "$2" click 1
xdotool mousemove "$3" "$4" click 1
xdotool mousemove "$5" "$6" click 1 type --delay 20 123
xdotool mousemove "$7" "$8" click 1 key Down Return
shift 8
# The target answers each step of the drag, during the run too.
status=0
"$@" >/dev/null || status=1
viewable 完了 && status=2
until_within 120 viewable 完了 || status=1
touch "$stop"
"$here/close_box.sh" 完了 || status=1
exit $status
