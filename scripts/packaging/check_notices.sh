#!/usr/bin/env bash
# Checks a download's THIRD-PARTY-NOTICES.txt against what the download
# holds: every DLL and shared library in it has its "File:" line in the
# notices' list of files (their first section, up to its first blank line),
# and every file that the list names is there.
#   check_notices.sh NOTICES FOLDER
set -euo pipefail
notices=$1
folder=$2
[[ -s $notices ]] || { echo "no notices at $notices" >&2; exit 1; }
named=$(awk '/^Files$/ && !seen { inside = 1; seen = 1; next }
             inside && /^$/ { exit }
             inside && /^File: / { print $2 }' "$notices" | sort)
shipped=$(find "$folder" -type f \( -iname '*.dll' -o -name '*.so' -o -name '*.so.*' \) -printf '%f\n' | sort)
status=0
for file in $shipped; do
  grep -qxF "$file" <<<"$named" || { echo "shipped but not in the notices: $file" >&2; status=1; }
done
for file in $named; do
  [[ -n $(find "$folder" -type f -name "$file" -print -quit) ]] ||
    { echo "in the notices but not shipped: $file" >&2; status=1; }
done
(( status == 0 )) && echo "notices: $(wc -w <<<"$named") files named, $(wc -w <<<"$shipped") libraries shipped, all listed"
exit $status
