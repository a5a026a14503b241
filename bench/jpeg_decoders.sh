#!/usr/bin/env bash
# Every JPEG that the photographs give (bench/look_corpus.sh; width 800 and
# kept size, qualities 50 to 100) opens without a word in Debian's djpeg,
# ImageMagick and Pillow, and exiftool reads in it the kept tags that the
# earlier build's output of the same photograph has.
#   bash bench/jpeg_decoders.sh BEFORE_BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
before=$(cd "$1" && pwd)
bash scripts/setup.sh --bench
bash bench/look_corpus.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tags=(-Orientation -Artist -Copyright -Make -Model -DateTimeOriginal -LensModel -ExposureTime -FNumber -ISO
  -FocalLength -ICC_Profile:ProfileDescription -By-line -CopyrightNotice -Credit)
outputs=0 quiet=0 same_tags=0
for width in 800 ""; do
  for quality in 50 60 70 80 90 100; do
    for build in before after; do
      run=$([[ $build == before ]] && echo "$before/bench/bench_run" || echo build/bench/bench_run)
      rm -rf "$work/$build" && mkdir -p "$work/$build" && cp bench/data/look/photos/*.jpg "$work/$build/"
      "$run" "$width" "$quality" keep "$work/$build"/*.jpg >/dev/null 2>&1
    done
    for out in "$work"/after/Processed_*/*.jpg; do
      outputs=$((outputs + 1))
      # Debian's Pillow, in Debian's Python.
      words=$( { djpeg "$out" >/dev/null || echo "djpeg failed"; } 2>&1
               { convert "$out" null: || echo "ImageMagick failed"; } 2>&1
               { /usr/bin/python3 -W always -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).load()' \
                   "$out" || echo "Pillow failed"; } 2>&1 )
      if [[ -z $words ]]; then quiet=$((quiet + 1)); else echo "$out (width ${width:-kept}, q$quality): $words"; fi
      earlier=$(echo "$work"/before/Processed_*/"$(basename "$out")")
      if [[ $(exiftool -q -s -s "${tags[@]}" "$out") == $(exiftool -q -s -s "${tags[@]}" "$earlier") ]]; then
        same_tags=$((same_tags + 1))
      else
        echo "$(basename "$out") (width ${width:-kept}, q$quality): the kept tags differ"
        diff <(exiftool -q -s -s "${tags[@]}" "$earlier") <(exiftool -q -s -s "${tags[@]}" "$out") || true
      fi
    done
  done
done
echo "$outputs JPEGs: $quiet opened without a word in djpeg, ImageMagick and Pillow; $same_tags with the earlier build's kept tags"
