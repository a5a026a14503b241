#!/usr/bin/env bash
# Closes the message box titled TITLE with Return, as a user would:
#   close_box.sh TITLE
# The box takes the key once its own focus is set, which happens just after
# it appears; a key that comes too early is pressed again, until the box is
# gone. Exits 1 when no box appears, or it stays, within ten seconds.
source "$(dirname "$0")/window_wait.sh"
title=$1
until_within 10 viewable "$title" || exit 1
focus_window "$title"
deadline=$((SECONDS + 10))
while ((SECONDS < deadline)); do
  xdotool key Return
  until_within 1 gone "$title" && exit 0
done
exit 1
