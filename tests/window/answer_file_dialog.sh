#!/usr/bin/env bash
# Answers the file dialog titled TITLE as a user would: types PATH and
# Return, or presses Escape when PATH is empty:
#   answer_file_dialog.sh TITLE PATH
# With FOCUS_LOG set, it first waits until that file holds a line: the test
# writes one when the dialog has taken the keyboard focus. Keys that come
# before the dialog takes them are sent again (the path replacing what
# the field holds) until the dialog is gone. Exits 1 when no dialog
# appears, or it stays, within ten seconds.
source "$(dirname "$0")/window_wait.sh"
title=$1 path=$2
until_within 10 viewable "$title" || exit 1
if [[ -n ${FOCUS_LOG:-} ]]; then
  until_within 10 test -s "$FOCUS_LOG" || exit 1
fi
focus_window "$title"
deadline=$((SECONDS + 10))
while ((SECONDS < deadline)); do
  if [[ -n $path ]]; then
    # Control-slash selects all of the field's text, which the path replaces.
    xdotool key ctrl+slash type --delay 20 "$path"
    xdotool key Return
  else
    xdotool key Escape
  fi
  until_within 1 gone "$title" && exit 0
done
exit 1
