#!/usr/bin/env bash
# Checks the sources against the libraries' include rules: a library
# includes its own headers and those of the libraries below it, never one
# above; only the image library includes libvips, only the window Tcl/Tk;
# and the BMP codec includes nothing of the loader that calls it.
#   include_rules.sh SOURCE_DIR
set -euo pipefail
cd "$1"
status=0

# check FOLDER PATTERN WHY [ALLOWED]: no file directly in FOLDER includes
# what PATTERN matches, unless ALLOWED matches it too.
check() {
  local folder=$1 pattern=$2 why=$3 allowed=${4:-^$} found
  found=$(find "$folder" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) \
    -exec grep -HnE "^#include $pattern" {} + | grep -vE "$allowed" || true)
  if [[ -n $found ]]; then
    echo "$why:" >&2
    echo "$found" >&2
    status=1
  fi
}

check processing/files '"(app|processing/[a-z_]+\.h|processing/images)/?' \
  "the file-system seam includes a library above it"
check processing/files '<(vips|glib|tcl|tk|unicode)' "the file-system seam includes a library's headers"
check processing/images '"(app/|processing/[a-z_]+\.h)' "the image library includes a library above it"
check processing/images '<(tcl|tk|unicode)' "the image library includes Tcl/Tk or ICU"
check processing '"app/' "the processing library includes the window's code"
check processing '"processing/images/' \
  "the processing library includes more of the image library than it hands over" \
  '"processing/images/(image_plugin|image_format)\.h"$'
check processing '<(vips|glib|tcl|tk)' "the processing library includes libvips or Tcl/Tk"
check app '"processing/images/' "the window includes the image library"
check app '<(vips|glib)' "the window includes libvips"
for codec in processing/images/bmp_codec processing/images/bmp_format; do
  found=$(grep -HnE '^#include "processing/images/image_loading\.h"' "$codec".h "$codec".cpp || true)
  [[ -z $found ]] || { echo "the BMP codec includes the loader that calls it:" >&2; echo "$found" >&2; status=1; }
done
exit "$status"
