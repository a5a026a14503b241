#!/usr/bin/env bash
# Checks the sources against the libraries' include rules: a library
# includes its own headers and those of the libraries below it, never one
# above; only the image library includes libvips, only the window Tcl/Tk.
# Inside the image library, each folder includes itself and the folders
# below it, and only its entry includes what it hands over.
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
# The image library's folders, lowest first; its own files stand on top.
image_layers=(base formats loading scaling encoding animation)
for folder in processing/images/*/; do
  folder=${folder%/}
  [[ " ${image_layers[*]} " == *" ${folder##*/} "* ]] || {
    echo "$folder is not among the image library's layers" >&2; status=1; }
done
for i in "${!image_layers[@]}"; do
  above=("${image_layers[@]:i+1}")
  higher='"processing/images/([a-z_]+\.h'
  [[ ${#above[@]} -eq 0 ]] || higher+="|($(IFS='|'; echo "${above[*]}"))/"
  higher+=')'
  check "processing/images/${image_layers[i]}" "$higher" \
    "processing/images/${image_layers[i]} includes a folder of the image library above it"
done
for folder in processing/images "${image_layers[@]/#/processing/images/}"; do
  check "$folder" '"(app/|processing/[a-z_]+\.h)' \
    "the image library includes a library above it"
  check "$folder" '<(tcl|tk|unicode)' "the image library includes Tcl/Tk or ICU"
  check "$folder" '"processing/images/image_plugin\.h"' \
    "the image library includes what it hands over, which only its entry includes" \
    '^processing/images/image_plugin\.cpp:'
done
# Below everything, the shared words include no library: jpegli's
# compressor is compiled with them and without libvips's headers.
check processing/images/base '<(vips|glib)' "the image library's shared words include libvips"

check processing '"app/' "the processing library includes the window's code"
check processing '"processing/images/' \
  "the processing library includes more of the image library than it hands over" \
  '"processing/images/(image_plugin|base/image_format)\.h"$'
check processing '<(vips|glib|tcl|tk)' "the processing library includes libvips or Tcl/Tk"
check app '"processing/images/' "the window includes the image library"
check app '<(vips|glib)' "the window includes libvips"
exit "$status"
