# Sourced by the scripts that give Wine's windows a desktop: an X server of
# their own, large enough for the window at 200%, on a display that Xvfb
# picks itself among the free ones, so that servers started side by side,
# or by another user, never meet.
#   start_x_server    starts it, exports DISPLAY, and sets x_server to its pid
#   stop_x_server     ends it
start_x_server() {
  local display_fd number
  # Xvfb writes the number of the display it took once it takes clients.
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 2560x2048x24 -nolisten tcp >/dev/null 2>&1 &
  x_server=$!
  read -r -t 30 -u "$display_fd" number || { echo "no X server" >&2; return 1; }
  exec {display_fd}<&-
  export DISPLAY=:$number
}
stop_x_server() {
  kill "$x_server" 2>/dev/null || true
  wait "$x_server" 2>/dev/null || true
}
