#!/bin/sh
# Adds Tobelin to your desktop's application menu: a desktop entry that
# starts the program in this folder, and its icons, in your own
# ~/.local/share (or $XDG_DATA_HOME). Run it again after moving the folder;
# remove-menu-entry.sh takes the entry away.
set -eu
folder=$(cd "$(dirname "$0")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
case $folder in
  *'
'*) echo "install-menu-entry.sh: a menu entry cannot start a program whose path holds a line break." >&2
      exit 1 ;;
esac

# The program's path as one quoted argument of Exec: \ " ` $ escaped inside
# the quotes, then every backslash doubled as the entry's strings need, and
# % written as %%.
quoted=$(printf '%s\n' "$folder/tobelin" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')

for icon in "$folder"/share/icons/hicolor/*/apps/org.tobelin.tobelin.*; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  mkdir -p "$data/icons/hicolor/$size/apps"
  cp "$icon" "$data/icons/hicolor/$size/apps/"
done
mkdir -p "$data/applications"
entry=$data/applications/org.tobelin.tobelin.desktop
EXEC_LINE="Exec=\"$quoted\"" awk '/^Exec=/ { print ENVIRON["EXEC_LINE"]; next } { print }' \
  "$folder/share/applications/org.tobelin.tobelin.desktop" > "$entry.new"
mv "$entry.new" "$entry"
echo "Tobelin is in your application menu: $entry"
