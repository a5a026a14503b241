# Sourced by the scripts that use the program's window as a person would,
# from the X server's side (under Wine, or an installed program): places in
# the window's design, clicks, a real drag of files from a second program,
# and the boxes answered. Needs DISPLAY, and before it is sourced: `here`
# (this folder) and `dpi`. It makes the scratch folder `work` under /tmp
# (which a system in a chroot shares), and ends the program whose process
# the caller keeps in `program`, and the drag source, on exit.
source "$here/window_wait.sh"

work=$(mktemp -d /tmp/tobelin-window.XXXXXX)
program=""
source_pid=""
cleanup() {
  [[ -n $source_pid ]] && kill "$source_pid" 2>/dev/null
  [[ -n $program ]] && kill "$program" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The files that the scripts drop: Japanese, spaces and braces in the names.
# (A path with both white space and a brace cannot pass through the drop
# text, on either platform: the braces are in a folder without spaces.)
photos="$work/写真 drop"
make_drop_files() {
  mkdir -p "$photos" "$work/plain"
  convert -size 1200x800 gradient:red-blue "$photos/写真 ONE.JPG"
  echo notes > "$photos/notes b.txt"
  echo braces > "$work/plain/{braces}.txt"
}

# One pixel of the window's design at this DPI, rounded half away from zero.
px() { echo $(( ($1 * dpi * 2 + 96) / 192 )); }

fail() {
  echo "FAIL: $*" >&2
  [[ -n ${FAIL_SHOT:-} ]] && import -window root "$FAIL_SHOT"
  exit 1
}

uri() {  # a file:// URI, percent-encoded byte by byte as file managers write it
  local LC_ALL=C text=$1 out="file://" i c
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      [a-zA-Z0-9/._~-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  echo "$out"
}

# Finds the window titled Tobelin, once it is up, and checks its inner size.
locate_window() {
  until_within 60 viewable Tobelin || fail "no window titled Tobelin"
  local geometry
  geometry=$(xwininfo -name Tobelin)
  grep -q "Width: $(px 600)\$" <<<"$geometry" && grep -q "Height: $(px 700)\$" <<<"$geometry" ||
    fail "inner size is not $(px 600)x$(px 700) at $dpi dpi: $geometry"
  left=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$geometry")
  top=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$geometry")
}

# Places in the window, as laid out at 600x700, scaled to the DPI.
at() { echo $((left + $(px "$1"))) $((top + $(px "$2"))); }
click() { read -r x y < <(at "$1" "$2"); xdotool mousemove "$x" "$y" click 1; }

# click_until_up X Y TITLE: clicks there until a window titled TITLE is
# up, three times at most. Just after a dialog has gone, Wine may spend the
# first click on activating the window again.
click_until_up() {
  local attempt
  for attempt in 1 2 3; do
    click "$1" "$2"
    until_within 10 viewable "$3" && return 0
  done
  return 1
}

# Presses "処理実行" until the box titled $1 is up, then answers it.
run_until_box() {
  click_until_up 506 671 "$1" || fail "no box titled $1 came up after three presses of 処理実行"
  bash "$here/close_box.sh" "$1"
}

drag() {  # X Y FILE...: a real drag of the files from a second program
  local x=$1 y=$2 status="$work/status"
  shift 2
  local uris=()
  for f in "$@"; do uris+=("$(uri "$f")"); done
  wish "$here/drag_source.tcl" "$status" "${uris[@]}" &
  source_pid=$!
  read -r x y < <(at "$x" "$y")
  bash "$here/drag.sh" "$status" "$x" "$y" >/dev/null || fail "the drag did not go through"
  kill "$source_pid"; wait "$source_pid" 2>/dev/null || true
  source_pid=""
}
