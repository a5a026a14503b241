#!/usr/bin/env bash
# WebP as users see it: Tobelin's outputs against libvips's WebP at its
# defaults (the quality given, effort 4), scored by SSIMULACRA2,
# butteraugli (largest difference and 3-norm, libjxl's tools from
# bench/look_tools.sh) and SSIM on luma, each against an ImageMagick
# Lanczos reference at the output's size, all as PPM without colour chunks.
#   bash bench/webp_look.sh [BEFORE_BUILD_DIR]
# 1. Photographs (bench/data/photos and the look corpus, 17) at width 800,
#    qualities 50 to 90: Tobelin's WebP and JPEG, libvips's WebP at its
#    defaults and with sharp YUV (or WEBP_LOOK_CANDIDATES="NAME|OPTIONS
#    ...", each libvips's WebP with those options beside the quality and
#    effort 4); BD-rates (bench/bd_rate_look.py).
# 2. Graphics (bench/graphics_corpus.sh) at quality 90, at their own size
#    and at width 800: total bytes against libvips's lossy WebP, how many
#    came out lossless, and every picture whose SSIMULACRA2 is below
#    libvips's. Pictures with alpha are scored over white.
# 3. Animations: the bench's GIF at 400 and the graphics GIFs at their own
#    size, as WebP: bytes, frames and delays, against BEFORE_BUILD_DIR's
#    bench/bench_run when given.
# 4. The lossless trial's rule (bench/webp_trial) on the photographs, the
#    look corpus's PNG wallpapers and the graphics: which it tries, which
#    were lighter lossless, and the time of the trials.
# Bytes are the pictures' alone, without metadata (bench/image_bytes.py).
# Writes bench/results/webp-look.md.
set -euo pipefail
cd "$(dirname "$0")/.."
before=${1:+$(cd "$1" && pwd)}
bash scripts/setup.sh --bench
bash scripts/build.sh >/dev/null
bash bench/data.sh
bash bench/look_corpus.sh
bash bench/graphics_corpus.sh
tools=$(bash bench/look_tools.sh | tail -1)/bin
results=bench/results
mkdir -p $results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
export tools

# Tobelin's outputs of FILES at WIDTH (empty: their own) and QUALITY, as
# webp or keep, into OUT named by the sources' lower-case stems.
tobelin() {
  local run=$1 width=$2 quality=$3 format=$4 out=$5; shift 5
  rm -rf "$work/in" && mkdir -p "$work/in" "$out" && cp "$@" "$work/in/"
  "$run" "$width" "$quality" "$format" "$work"/in/* >/dev/null 2>&1
  mv "$work"/in/Processed_*/* "$out/"
}

# NAME.SETTING.Q.webp|jpg in a folder → "NAME SETTING Q BYTES SSIM SSIMULACRA2
# BUTTERAUGLI 3-NORM", each against NAME.ref.ppm there.
score_one() {
  local dir=$1 file=$2 name setting quality rest
  IFS=. read -r name setting quality rest <<<"$file"
  case $file in
    *.jpg) djpeg -pnm "$dir/$file" > "$dir/$file.ppm" ;;
    *) dwebp -quiet "$dir/$file" -o "$dir/$file.png" &&
       convert "$dir/$file.png" +repage -background white -flatten -strip -depth 8 -type TrueColor "ppm:$dir/$file.ppm" ;;
  esac
  # An output a row short of the reference (Tobelin's height is rounded
  # down) is scored against a reference made at its own size.
  local size ref=$dir/$name.ref.ppm
  size=$(head -c 64 "$dir/$file.ppm" | tr -s ' \n' ' ' | cut -d' ' -f2,3)
  if [[ $size != "$(head -c 64 "$ref" | tr -s ' \n' ' ' | cut -d' ' -f2,3)" ]]; then
    ref=$dir/$name.${size/ /x}.ref.ppm
    # Made aside and moved in whole: the outputs are scored side by side.
    [[ -f $ref ]] || { convert "$(cat "$dir/$name.src")" -filter Lanczos -resize "${size/ /x}!" +repage \
      -background white -flatten -strip -depth 8 -type TrueColor "ppm:$ref.$$" && mv "$ref.$$" "$ref"; }
  fi
  local bytes ssim s2 butter norm
  bytes=$(python3 bench/image_bytes.py "$dir/$file" | cut -d' ' -f1)
  ssim=$(build/bench/luma_ssim "$ref" "$dir/$file.ppm")
  s2=$("$tools/ssimulacra2" "$ref" "$dir/$file.ppm")
  read -r butter norm < <("$tools/butteraugli_main" "$ref" "$dir/$file.ppm" |
    awk 'NR == 1 {m = $1} /3-norm/ {n = $2} END {print m, n}')
  echo "$name $setting $quality $bytes $ssim $s2 $butter $norm"
}
export -f score_one

score() {
  (cd "$1" && find . -maxdepth 1 \( -name '*.*.*.webp' -o -name '*.*.*.jpg' \) -printf '%f\n') |
    xargs -P "$jobs" -I{} bash -c 'score_one "$1" "$2"' _ "$1" {}
}

# References: SOURCE flattened on white, at WIDTH (empty: its own).
references() {
  local dir=$1 width=$2; shift 2
  for f in "$@"; do
    local name; name=$(basename "${f%.*}" | tr 'A-Z ' 'a-z-')
    echo "$f" > "$dir/$name.src"
    echo "convert '$f' ${width:+-filter Lanczos -resize ${width}x} +repage -background white -flatten -strip -depth 8 -type TrueColor 'ppm:$dir/$name.ref.ppm'"
  done | xargs -P "$jobs" -I{} sh -c '{}'
}

# Files of OUT renamed NAME.SETTING.Q.EXT.
label() {
  local out=$1 setting=$2 quality=$3 f
  for f in "$out"/*.*; do
    [[ $f == *.ppm || $f == *.src || $(basename "$f" | tr -cd . | wc -c) -gt 1 ]] && continue
    local base; base=$(basename "$f")
    mv "$f" "$out/${base%.*}.$setting.$quality.${base##*.}"
  done
}

# The look corpus's photographs that bench/data/photos does not hold already.
photos=(bench/data/photos/*.jpg)
for f in bench/data/look/photos/*.jpg; do [[ -f bench/data/photos/$(basename "$f") ]] || photos+=("$f"); done
dir=$work/photos && mkdir -p "$dir"
references "$dir" 800 "${photos[@]}"
for q in 50 60 70 80 90; do
  tobelin build/bench/bench_run 800 $q webp "$dir" "${photos[@]}" && label "$dir" tobelin-webp $q
  tobelin build/bench/bench_run 800 $q keep "$dir" "${photos[@]}" && label "$dir" tobelin-jpeg $q
  build/bench/vips_peer 800 "$dir" ".webp[Q=$q,effort=4,keep=none]" "${photos[@]}" && label "$dir" webp-libvips $q
  for candidate in ${WEBP_LOOK_CANDIDATES:-"sharp-yuv|smart_subsample"}; do
    IFS='|' read -r candidate_name options <<<"$candidate"
    build/bench/vips_peer 800 "$dir" ".webp[Q=$q,effort=4,keep=none,$options]" "${photos[@]}" &&
      label "$dir" "webp-$candidate_name" $q
  done
done
# The photographs' stems as Tobelin names them: lower case.
for f in "$dir"/*; do mv -n "$f" "$(dirname "$f")/$(basename "$f" | tr 'A-Z' 'a-z')" 2>/dev/null || true; done
score "$dir" > "$work/photos.samples"
cp "$work/photos.samples" $results/webp-look-photos.samples

graphics=(bench/data/graphics/stills/*.png)
for width in "" 800; do
  dir=$work/graphics${width:-own} && mkdir -p "$dir"
  references "$dir" "$width" "${graphics[@]}"
  tobelin build/bench/bench_run "$width" 90 webp "$dir" "${graphics[@]}" && label "$dir" tobelin 90
  build/bench/vips_peer "${width:-0}" "$dir" ".webp[Q=90,effort=4,keep=none]" "${graphics[@]}" &&
    label "$dir" libvips 90
  # libvips's lossy WebP of the very pixels that Tobelin encodes: its PNGs
  # of them (lossless) at their own size. So the encoders alone are compared.
  tobelin build/bench/bench_run "$width" 90 keep "$work/scaled" "${graphics[@]}"
  build/bench/vips_peer 0 "$dir" ".webp[Q=90,effort=4,keep=none]" "$work"/scaled/*.png && label "$dir" same-pixels 90
  rm -rf "$work/scaled"
  for f in "$dir"/*; do mv -n "$f" "$(dirname "$f")/$(basename "$f" | tr 'A-Z' 'a-z')" 2>/dev/null || true; done
  score "$dir" > "$work/graphics${width:-own}.samples"
  for f in "$dir"/*.tobelin.90.webp; do
    grep -q VP8L <(head -c 40 "$f") && echo "$(basename "${f%%.*}")"
  done > "$work/graphics${width:-own}.lossless"
done

animations=(bench/data/anim/pan.gif bench/data/graphics/animations/*.gif)
dir=$work/animations && mkdir -p "$dir"
for build in ${before:+before} after; do
  run=build/bench/bench_run; [[ $build == before ]] && run=$before/bench/bench_run
  tobelin "$run" 400 90 webp "$dir/$build-400" bench/data/anim/pan.gif
  tobelin "$run" "" 90 webp "$dir/$build-own" bench/data/graphics/animations/*.gif
done

# The lossless trial's rule on every kind of picture (bench/webp_trial):
# which pictures it tries, which came out lighter lossless, what it costs.
rule_row() {
  local label=$1 width=$2; shift 2
  build/bench/webp_trial "$width" 90 "$@" 2>/dev/null | awk -v label="$label" -v limit=8192 '
    { n++; tried = $3 <= limit; won = $7 <= $5; trials += tried; wins += won; missed += won && !tried
      lossy_s += $9; trial_s += tried ? $11 : 0; lossy += $5; best += (tried && won) ? $7 : $5
      near += ($8 < $5 ? $8 : $5) }
    END { printf "| %s | %d | %d | %d | %d | %.3f | %.3f | %.2f s + %.2f s |\n", label, n, trials, wins, missed,
          best / lossy, near / lossy, lossy_s, trial_s }'
}
pngs=(bench/data/look/pngs/*.png)
{
  echo "| Pictures | Count | Tried (≤ 8192 colours) | Lighter lossless | Of those, not tried | Bytes, lighter kept, of lossy | Near-lossless (60) where lighter, of lossy | Lossy encoding + trials |"
  echo "|---|---|---|---|---|---|---|---|"
  rule_row "Photographs, width 800" 800 "${photos[@]}"
  rule_row "PNG wallpapers, width 800" 800 "${pngs[@]}"
  rule_row "Graphics, own size" 0 "${graphics[@]}"
  rule_row "Graphics, width 800" 800 "${graphics[@]}"
} > "$work/rule.md"

{
  echo "## Photographs at width 800, qualities 50 to 90 (${#photos[@]} pictures)"
  echo
  echo "BD-rate against libvips's WebP at its defaults; negative is fewer bytes for the same score."
  echo
  python3 bench/bd_rate_look.py webp-libvips < "$work/photos.samples"
  echo
  echo "Against Tobelin's own JPEG:"
  echo
  python3 bench/bd_rate_look.py tobelin-jpeg < "$work/photos.samples"
  for width in own 800; do
    echo
    echo "## Graphics at quality 90, $([[ $width == own ]] && echo "their own size" || echo "width 800") (${#graphics[@]} pictures)"
    echo
    echo "Against libvips's lossy WebP: of its own scaling (vips_peer), and of Tobelin's scaled pixels."
    echo "Lower: pictures whose SSIMULACRA2 is more than 0.1 below that WebP's."
    echo
    awk -v lossless="$(wc -l < "$work/graphics$width.lossless")" '
      { bytes[$2] += $4; score[$2, $1] = $6 } $2 == "tobelin" { names[$1] = 1 }
      function lower(peer,   n, count, list) {
        for (n in names) if (score["tobelin", n] < score[peer, n] - 0.1) {
          count++; list = list sprintf(" %s (%.1f < %.1f)", n, score["tobelin", n], score[peer, n]) }
        return (count + 0) list
      }
      END {
        printf "| Tobelin (KB) | Lossless | libvips (KB) | Of it | Lower | libvips, same pixels (KB) | Of it | Lower |\n"
        printf "|---|---|---|---|---|---|---|---|\n"
        printf "| %.1f | %d | %.1f | %.3f | %s | %.1f | %.3f | %s |\n", bytes["tobelin"] / 1000, lossless,
          bytes["libvips"] / 1000, bytes["tobelin"] / bytes["libvips"], lower("libvips"),
          bytes["same-pixels"] / 1000, bytes["tobelin"] / bytes["same-pixels"], lower("same-pixels")
      }' "$work/graphics$width.samples"
  done
  echo
  echo "## The lossless trial's rule, at quality 90"
  echo
  echo "Scaled by libvips's thumbnail; the photographs are never tried (they are JPEGs), counted here by colours alone."
  echo
  cat "$work/rule.md"
  echo
  echo "## Animations as WebP"
  echo
  echo "| Build | Job | Animation | Bytes | Frames | Delays (ms) |"
  echo "|---|---|---|---|---|---|"
  for f in "$dir"/*/*.webp; do
    job=$(basename "$(dirname "$f")")
    info=$(webpmux -info "$f")
    frames=$(grep -c '^ *[0-9]*:' <<<"$info" || true)
    delays=$(awk '/^ *[0-9]+:/ {print $7}' <<<"$info" | sort -n | uniq -c | awk '{printf "%s×%s ", $1, $2}')
    echo "| ${job%%-*} | ${job#*-} | $(basename "$f") | $(python3 bench/image_bytes.py "$f" | cut -d' ' -f1) | $frames | $delays |"
  done
} > $results/webp-look.md
cat $results/webp-look.md
