#!/usr/bin/env bash
# Bytes against look, on real pictures from Debian's packages
# (bench/look_corpus.sh): 12 camera photographs and 35 PNG wallpapers.
#   bash bench/bytes_and_look.sh [BEFORE_BUILD_DIR]
# 1. Each candidate setting of the JPEG encoders (libvips's and jpegli) and
#    the WebP encoder (bench/encoder_trial) on the photographs at width 800
#    and, for the four smaller ones, at their own size, at qualities 50 to
#    90: image bytes, encoding time, SSIM and butteraugli's distance
#    against the scaled picture, and each setting's Bjøntegaard delta rate
#    against libvips's defaults (bench/bd_rate.py); the JPEG settings also
#    against the JPEGs before jpegli, and at width 800 Tobelin's own JPEG
#    encoder against those at each quality from 50 to 100
#    (bench/per_quality.py).
# 2. Tobelin's own outputs of the photographs (bench_run) at each quality,
#    JPEG and WebP: image bytes and metadata bytes apart, the metadata less
#    the colour profile, and the capture tags that exiftool still reads.
#    With BEFORE_BUILD_DIR (a build holding bench/bench_run), the same for
#    that build.
# 3. PNG, kept at its size and at width 800: Tobelin and ImageMagick at
#    both, optipng -o2 at its size, vips_peer (vipsthumbnail's work on
#    Tobelin's libvips) at 800; bytes and time, and Tobelin's kept-size
#    pixels against the source's.
# Writes bench/results/look-*.md. Takes about an hour on two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
before=${1:+$(cd "$1" && pwd)}
bash scripts/setup.sh --bench
bash scripts/build.sh >/dev/null
bash bench/look_corpus.sh
look=bench/data/look
results=bench/results
mkdir -p $results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)

# butteraugli's distance of every decoded output against its reference:
# NAME SETTING Q DISTANCE.
distances() {
  (cd "$1" && ls -- *.png | grep -v '\.ref\.png$' | xargs -P "$jobs" -I{} sh -c \
    'set -- $(echo "{}" | tr . " "); echo "$1 $2 $3 $(butteraugli "$1.ref.png" "{}" | tail -1)"')
}

# NAME SETTING Q BYTES SECONDS SSIM DISTANCE, from the trial and the distances.
trial() {
  local width=$1 dir=$work/trial-$1; shift
  mkdir -p "$dir"
  build/bench/encoder_trial "$width" "$dir" "$@" 2>/dev/null > "$dir/samples"
  distances "$dir" > "$dir/distances"
  join <(awk '{print $1"|"$2"|"$3, $4, $5, $6}' "$dir/samples" | sort) \
       <(awk 'NF == 4 {print $1"|"$2"|"$3, $4}' "$dir/distances" | sort) | tr '|' ' '
}

{
  echo "## Encoder settings: photographs at width 800 (BD-rate against libvips's defaults; negative is fewer bytes for the same look)"
  ENCODER_TRIAL_TO_100=1 trial 800 $look/photos/*.jpg > "$work/800"
  for codec in jpeg webp; do echo; awk '$3 <= 90' "$work/800" | python3 bench/bd_rate.py $codec-libvips; done
  echo
  echo "## Encoder settings: the four smaller photographs at their own size"
  trial 0 $look/photos/{Blinds,Dune,Storm,Wood}.jpg > "$work/kept"
  for codec in jpeg webp; do echo; python3 bench/bd_rate.py $codec-libvips < "$work/kept"; done
  echo
  echo "## JPEG against the JPEGs before jpegli (jpeg-huffman-420), at width 800 and kept size together"
  echo
  { awk '$3 <= 90' "$work/800"; awk '{ $1 = $1 "-kept"; print }' "$work/kept"; } |
    python3 bench/bd_rate.py jpeg-huffman-420
  echo
  echo "## Each quality at width 800: the encoder as Tobelin runs it against the JPEGs before jpegli"
  echo "(at 100 these were whole colour: jpeg-deringing, libvips's rule)"
  echo
  awk '$2 == "jpeg-huffman-420" && $3 == 100 { next }
       $2 == "jpeg-deringing" && $3 == 100 { $2 = "jpeg-huffman-420" } { print }' "$work/800" |
    python3 bench/per_quality.py jpeg-huffman-420 jpegli-tobelin
} > $results/look-encoders.md

# Bytes of metadata in FILE: all of it, and its colour profile.
metadata_bytes() {
  local all stripped icc
  all=$(stat -c %s "$1")
  stripped=$(exiftool -q -all= -o - "$1" | wc -c)
  icc=$(exiftool -q -b -ICC_Profile "$1" | wc -c)
  echo "$((all - stripped)) $icc"
}

tobelin_outputs() {
  local label=$1 run=$2
  for format in keep webp; do
    for quality in 50 60 70 80 90; do
      rm -rf "$work/in" && mkdir -p "$work/in" && cp $look/photos/*.jpg "$work/in/"
      "$run" 800 "$quality" "$format" "$work"/in/*.jpg >/dev/null 2>&1
      local image=0 meta=0 beyond_max=0 beyond_sum=0 tags=0 n=0
      for f in "$work"/in/Processed_*/*; do
        read -r m icc < <(metadata_bytes "$f")
        image=$((image + $(stat -c %s "$f") - m)); meta=$((meta + m))
        beyond=$((m - icc)); beyond_sum=$((beyond_sum + beyond))
        ((beyond > beyond_max)) && beyond_max=$beyond
        tags=$((tags + $(exiftool -q -s -s -s -Make -Model -DateTimeOriginal -ExposureTime -FNumber -ISO -FocalLength "$f" | wc -l)))
        n=$((n + 1))
      done
      echo "| $label | $([[ $format == keep ]] && echo JPEG || echo WebP) | $quality | $((image / 1024)) | $((meta / 1024)) | $((beyond_sum / n)) | $beyond_max | $tags of $((n * 7)) |"
    done
  done
}

{
  echo "## Tobelin's outputs of the 12 photographs at width 800"
  echo
  echo "| Build | Format | Quality | Image data (KiB) | Metadata (KiB) | Metadata beyond the ICC profile, mean (bytes) | …, largest (bytes) | Capture tags exiftool reads |"
  echo "|---|---|---|---|---|---|---|---|"
  [[ -n $before ]] && tobelin_outputs before "$before/bench/bench_run"
  tobelin_outputs after build/bench/bench_run
} > $results/look-metadata.md

# Seconds and total bytes of one tool over the PNGs into OUT.
png_tool() {
  local out=$1; shift
  rm -rf "$out" && mkdir -p "$out"
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc) $(du -cb "$out" | tail -1 | cut -f1)"
}

png_row() {
  local job=$1 tool=$2; shift 2
  read -r seconds bytes < <(png_tool "$@")
  printf '| %s | %s | %.1f | %.2f |\n' "$job" "$tool" "$(echo "$bytes / 1000000" | bc -l)" "$seconds"
}

{
  echo "## PNG wallpapers ($(ls $look/pngs | wc -l) files, $(du -cb $look/pngs/*.png | tail -1 | cut -f1 | awk '{printf "%.1f", $1 / 1e6}') MB)"
  echo
  echo "| Job | Tool | Bytes (MB) | Seconds |"
  echo "|---|---|---|---|"
  for width in 0 800; do
    job=$([[ $width == 0 ]] && echo "kept size" || echo "width 800")
    rm -rf "$work/in" && mkdir -p "$work/in" && cp $look/pngs/*.png "$work/in/"
    png_row "$job" Tobelin "$work/tobelin" sh -c \
      "build/bench/bench_run '${width/#0/}' 90 keep $work/in/*.png >/dev/null 2>&1 && mv $work/in/Processed_* $work/tobelin/"
    if [[ $width == 0 ]]; then
      png_row "$job" "ImageMagick" "$work/magick" sh -c "for f in $work/in/*.png; do convert \"\$f\" $work/magick/\$(basename \"\$f\"); done"
      png_row "$job" "optipng -o2" "$work/optipng" sh -c "for f in $work/in/*.png; do optipng -quiet -o2 -out $work/optipng/\$(basename \"\$f\") \"\$f\"; done"
      differing=0
      for f in $work/in/*.png; do
        out="$work/tobelin/$(ls $work/tobelin)/$(basename "$f" | tr 'A-Z' 'a-z')"
        [[ $(compare -metric AE "$f" "$out" null: 2>&1) == 0 ]] || differing=$((differing + 1))
      done
      echo "| $job | Tobelin: files whose pixels differ from the source's | $differing | |"
    else
      png_row "$job" vips_peer "$work/peer" build/bench/vips_peer "$width" "$work/peer" .png "$work"/in/*.png
      png_row "$job" "ImageMagick" "$work/magick" sh -c "for f in $work/in/*.png; do convert \"\$f\" -resize 800x $work/magick/\$(basename \"\$f\"); done"
    fi
  done
} > $results/look-png.md
cat $results/look-*.md
