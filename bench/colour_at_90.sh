#!/usr/bin/env bash
# JPEG at quality 90, colour at full resolution against half: jpegli as
# Tobelin ran it with colour halved (jpegli-420-p2), jpegli with full
# colour (jpegli-444-p2), Tobelin's own encoder as built (jpegli-tobelin),
# libvips's defaults (jpeg-libvips: full colour from 90) and ImageMagick
# (jpeg-imagemagick: full colour from 90), on the bench photographs
# (bench/data.sh) and the look corpus's camera photographs
# (bench/look_corpus.sh), at width 800 and the smaller ones at their own
# size: image bytes, mean SSIM on luma and mean butteraugli distance.
# Writes bench/results/colour-at-90.md, and the samples beside it.
#   bash bench/colour_at_90.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --bench
bash scripts/build.sh >/dev/null
bash bench/data.sh >/dev/null
bash bench/look_corpus.sh
results=bench/results
mkdir -p $results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
settings=jpegli-420-p2,jpegli-444-p2,jpegli-tobelin,jpeg-libvips,jpeg-imagemagick

# NAME SETTING Q BYTES SECONDS SSIM DISTANCE of the pictures at WIDTH (0:
# their own size), every picture at once on its own core.
samples() {
  local width=$1 dir=$work/$2; shift 2
  mkdir -p "$dir"
  printf '%s\n' "$@" | xargs -P "$(nproc)" -I{} sh -c \
    'ENCODER_TRIAL_ONLY='$settings' ENCODER_TRIAL_FROM=90 build/bench/encoder_trial '"$width"' "'"$dir"'" "{}" 2>/dev/null' \
    > "$dir/samples"
  (cd "$dir" && ls -- *.png | grep -v '\.ref\.png$' | xargs -P "$(nproc)" -I{} sh -c \
    'set -- $(echo "{}" | tr . " "); echo "$1|$2|$3 $(butteraugli "$1.ref.png" "{}" | tail -1)"') |
    sort > "$dir/distances"
  join <(awk '{print $1"|"$2"|"$3, $4, $5, $6}' "$dir/samples" | sort) "$dir/distances" | tr '|' ' '
}

# One row per setting: pictures, KiB, share of libvips's bytes, SSIM, butteraugli.
table() {
  awk '{ n[$2]++; bytes[$2] += $4; ssim[$2] += $6; dist[$2] += $7 }
       END {
         for (s in n) printf "| %s | %d | %.0f | %.0f%% | %.5f | %.3f |\n", s, n[s], bytes[s] / 1024,
           100 * bytes[s] / bytes["jpeg-libvips"], ssim[s] / n[s], dist[s] / n[s]
       }' | sort
}

bench_photos=(bench/data/photos/*.jpg)
look_photos=(bench/data/look/photos/*.jpg)
kept=(bench/data/look/photos/{Blinds,Dune,Storm,Wood}.jpg)
samples 800 bench "${bench_photos[@]}" > "$work/rows-bench-800"
samples 800 look "${look_photos[@]}" > "$work/rows-look-800"
samples 0 kept "${kept[@]}" > "$work/rows-kept"
cat "$work/rows-bench-800" "$work/rows-look-800" "$work/rows-kept" > $results/colour-at-90.samples
{
  header="| Setting | Pictures | Image data (KiB) | Of libvips's bytes | Mean SSIM (luma) | Mean butteraugli |
|---|---|---|---|---|---|"
  echo "## Quality 90: the ${#bench_photos[@]} bench photographs at width 800"
  echo; echo "$header"; table < "$work/rows-bench-800"
  echo; echo "## Quality 90: the ${#look_photos[@]} camera photographs of the look corpus at width 800"
  echo; echo "$header"; table < "$work/rows-look-800"
  echo; echo "## Quality 90: both sets together at width 800"
  echo; echo "$header"; cat "$work/rows-bench-800" "$work/rows-look-800" | table
  echo; echo "## Quality 90: the four smaller photographs at their own size"
  echo; echo "$header"; table < "$work/rows-kept"
  echo; echo "## Each picture at width 800: butteraugli with colour halved, then at full resolution"
  echo; echo "| Picture | jpegli-420-p2 | jpegli-444-p2 | jpeg-libvips |"; echo "|---|---|---|---|"
  cat "$work/rows-bench-800" "$work/rows-look-800" |
    awk '{ d[$1 "|" $2] = $7; names[$1] = 1 }
         END { for (n in names) printf "| %s | %.3f | %.3f | %.3f |\n", n, d[n "|jpegli-420-p2"],
               d[n "|jpegli-444-p2"], d[n "|jpeg-libvips"] }' | sort
} > $results/colour-at-90.md
cat $results/colour-at-90.md
