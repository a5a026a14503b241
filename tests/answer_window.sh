#!/usr/bin/env bash
# Waits for a window whose title is TITLE (any language), puts the pointer at
# X Y over it and sends it real input:
#   answer_window.sh TITLE X Y XDOTOOL-ARGS... [--then XDOTOOL-ARGS...]...
# ("type" takes every word after it, so a key after typing needs --then.)
# Exits 1 when no such window appears within ten seconds.
title=$1 x=$2 y=$3
shift 3
for _ in $(seq 100); do
  if LC_ALL=C.UTF-8 xwininfo -root -tree | grep -qF "\"$title\""; then
    sleep 0.3
    xdotool mousemove "$x" "$y" sleep 0.2
    words=()
    for word in "$@" --then; do
      if [[ $word == --then ]]; then
        xdotool "${words[@]}"
        words=()
      else
        words+=("$word")
      fi
    done
    exit 0
  fi
  sleep 0.1
done
exit 1
