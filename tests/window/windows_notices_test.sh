#!/usr/bin/env bash
# The zip's licences: Tobelin/THIRD-PARTY-NOTICES.txt names every DLL in the
# zip and none that is not there.
#   windows_notices_test.sh ZIP
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$1" -d "$work"
bash "$here/../../scripts/packaging/check_notices.sh" "$work/Tobelin/THIRD-PARTY-NOTICES.txt" "$work/Tobelin"
