#!/usr/bin/env bash
# Waits for a window whose title is TITLE (any language) to be viewable,
# puts the pointer at X Y over it and sends it real input:
#   answer_window.sh TITLE X Y XDOTOOL-ARGS... [--then XDOTOOL-ARGS...]...
# ("type" and "exec" take every word after them, hence --then.)
# Exits 1 when no such window appears within ten seconds.
source "$(dirname "$0")/window_wait.sh"
title=$1 x=$2 y=$3
shift 3
until_within 10 viewable "$title" || exit 1
focus_window "$title"
# The server takes input in order: what follows happens at X Y.
xdotool mousemove "$x" "$y"
words=()
for word in "$@" --then; do
  if [[ $word == --then ]]; then
    [[ ${#words[@]} -eq 0 ]] || xdotool "${words[@]}"
    words=()
  else
    words+=("$word")
  fi
done
