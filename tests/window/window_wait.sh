# Waiting on windows by title (any language), for the test scripts:
# each wait polls for its event and gives up after its deadline.

# Whether a window of that title is mapped and viewable.
viewable() {
  LC_ALL=C.UTF-8 xwininfo -name "$1" 2>/dev/null | grep -q IsViewable
}

# until_within SECONDS COMMAND...: polls COMMAND until it succeeds; fails
# when the deadline passes first.
until_within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

gone() { ! viewable "$1"; }

# Gives the keyboard to the window of that title, as a window manager
# would on a click: the X focus may still sit where an earlier program left
# it, or nowhere once that program has gone.
focus_window() {
  local id
  id=$(LC_ALL=C.UTF-8 xwininfo -name "$1" 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-fA-F]*\).*/\1/p')
  [[ -n $id ]] && xdotool windowfocus "$id"
}
