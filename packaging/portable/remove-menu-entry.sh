#!/bin/sh
# Takes away what install-menu-entry.sh added: the desktop entry and the
# icons in your own ~/.local/share (or $XDG_DATA_HOME). Nothing else.
set -eu
folder=$(cd "$(dirname "$0")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
rm -f "$data/applications/org.tobelin.tobelin.desktop"
for icon in "$folder"/share/icons/hicolor/*/apps/org.tobelin.tobelin.*; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  rm -f "$data/icons/hicolor/$size/apps/$(basename "$icon")"
done
echo "Tobelin's menu entry is removed."
