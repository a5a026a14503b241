# Sourced by scripts that run Windows programs under Wine 8.0: the test
# prefix of build-windows/, made when missing, and one X server for the
# whole script (Wine's clients outlive a server per command), large enough
# for the window at 200%. The caller ends both with stop_wine_display, on
# exit.
export WINEPREFIX=$PWD/build-windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
source scripts/windows/x_server.sh
start_x_server
stop_wine_display() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  stop_x_server
}
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
fi
# Wine 8.0 lacks ProcessPrng, which the libvips DLL imports (Windows 10 has
# it): a stub for this prefix only.
cp "$(bash scripts/deps/windows.sh | tail -n 1)/wine-test/bcryptprimitives.dll" \
  "$WINEPREFIX/drive_c/windows/system32/"
