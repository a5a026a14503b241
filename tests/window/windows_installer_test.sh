#!/usr/bin/env bash
# The installer in a fresh Wine prefix: a silent install for the current
# user, the program started from its Start menu entry, and the uninstaller,
# which must leave nothing behind. Needs DISPLAY (scripts/windows/test.sh).
#   windows_installer_test.sh SETUP.exe WINE-TEST-DLL-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/window_wait.sh"
setup=$1 test_dlls=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

export WINEPREFIX
WINEPREFIX=$(mktemp -d)
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wine=/usr/lib/wine/wine64
"$wine" wineboot --init >/dev/null 2>&1
cp "$test_dlls"/*.dll "$WINEPREFIX/drive_c/windows/system32/"

"$wine" "$setup" /S /CurrentUser || fail "the silent install failed"
user=$WINEPREFIX/drive_c/users/$(whoami)
installed=$user/AppData/Local/Programs/Tobelin
shortcut=$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Tobelin.lnk
[[ -f $installed/tobelin.exe && -f $installed/tobelin_images.dll && -f $installed/lib/tk8.6/tk.tcl ]] ||
  fail "files missing in $installed"
[[ -f $shortcut ]] || fail "no Start menu entry"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tobelin'
"$wine" reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "no entry in Apps & features"
# The licences of the bundle: every DLL named in them, offered by the entry.
bash "$here/../../scripts/packaging/check_notices.sh" "$installed/THIRD-PARTY-NOTICES.txt" "$installed" ||
  fail "the installed notices do not match the installed files"
readme=$("$wine" reg query "$key" /v Readme 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[[ $readme == *'\Programs\Tobelin\THIRD-PARTY-NOTICES.txt' ]] ||
  fail "the Apps & features entry does not offer the notices: $readme"

# Started as the Start menu starts it: through the shortcut.
"$wine" start "$("$wine" winepath -w "$shortcut" 2>/dev/null)"
until_within 60 viewable Tobelin || fail "the installed program shows no window"
focus_window Tobelin
xdotool key alt+F4
until_within 20 gone Tobelin || fail "the window did not close"
until_within 20 bash -c '! pgrep -f "[P]rograms.Tobelin.tobelin.exe" >/dev/null' ||
  fail "the program did not end"

"$wine" "$installed/uninstall.exe" /S /CurrentUser
# The uninstaller goes on from a copy of itself in the temporary folder.
until_within 60 test ! -e "$installed" || fail "the uninstaller left $(ls -R "$installed")"
[[ ! -e $shortcut ]] || fail "the Start menu entry stayed"
! "$wine" reg query "$key" >/dev/null 2>&1 || fail "the Apps & features entry stayed"
echo "installed, started from the Start menu, uninstalled without a trace"
