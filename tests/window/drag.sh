#!/usr/bin/env bash
# A real drag from the window of drag_source.tcl (at 700,100 on the screen)
# to X Y, each step waiting for the source to report the last one:
#   drag.sh STATUS-FILE X Y
# Prints the target's last answer ("status 1" accepted, "status 0"
# refused). Exits 1 when a step does not come within ten seconds.
source "$(dirname "$0")/window_wait.sh"
status=$1 x=$2 y=$3
said() { grep -q "^$1" "$status"; }
: > "$status"
until_within 10 viewable tobelin-drag-source || exit 1
# Press and move a little: the source starts its drag and grabs the pointer.
xdotool mousemove 800 150 mousedown 1 mousemove 790 160
until_within 10 said dragging || { xdotool mouseup 1; exit 1; }
# Over the target: the source announces the drag, the target answers.
xdotool mousemove "$x" "$y"
until_within 10 said status || { xdotool mouseup 1; exit 1; }
xdotool mouseup 1
until_within 10 said ended || exit 1
grep "^status" "$status" | tail -1
