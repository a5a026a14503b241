#!/usr/bin/env bash
# Animations, two builds paired round by round against vips_peer
# (vipsthumbnail's work on the same libvips): the 54-frame GIF and the
# animated WebP of bench/data.sh, made from the photographs, scaled to
# 400 wide, and the GIF followed by 40 photographs. Prints the median wall
# and CPU time, the largest peak RSS and the output's bytes of each, then
# each frame of the GIF and of the WebP against the earlier build's
# (bench/frame_psnr, both against vips_peer's frames before encoding).
#   bash bench/animation.sh BEFORE_BUILD_DIR [ROUNDS]
# BEFORE_BUILD_DIR holds bench/bench_run of the earlier build (see
# bench/compare_builds.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
before=$(cd "$1" && pwd)
rounds=${2:-3}
bash scripts/setup.sh --bench
bash scripts/build.sh -DBUILD_TESTING=ON >/dev/null
bash bench/data.sh
data=bench/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | inputs | tool | command, with IN and OUT for the folders
jobs=(
  "GIF, 54 frames → 400|anim|before|$before/bench/bench_run 400 90 keep IN/*"
  "GIF, 54 frames → 400|anim|after|build/bench/bench_run 400 90 keep IN/*"
  "GIF, 54 frames → 400|anim|vips_peer|build/bench/vips_peer 400 OUT .gif IN/pan.gif[n=-1]"
  "WebP, 54 frames → 400|animw|before|$before/bench/bench_run 400 90 keep IN/*"
  "WebP, 54 frames → 400|animw|after|build/bench/bench_run 400 90 keep IN/*"
  "WebP, 54 frames → 400|animw|vips_peer|build/bench/vips_peer 400 OUT .webp IN/pan.webp[n=-1]"
  "The GIF, then 40 photos → 400|mixed40|before|$before/bench/bench_run 400 90 keep IN/*"
  "The GIF, then 40 photos → 400|mixed40|after|build/bench/bench_run 400 90 keep IN/*"
)

: > "$work/samples"
for round in $(seq "$rounds"); do
  for i in "${!jobs[@]}"; do
    IFS='|' read -r name inputs tool command <<<"${jobs[$i]}"
    rm -rf "$work/in" "$work/out"
    mkdir -p "$work/out"
    cp -r "$data/$inputs" "$work/in"
    sync
    command=${command//IN/$work/in}
    command=${command//OUT/$work/out}
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" bash -c "$command" >/dev/null 2>"$work/stderr" || {
      cat "$work/stderr" >&2; exit 1; }
    read -r wall user system kib <"$work/time"
    out=$(find "$work/in" "$work/out" -path '*Processed_*' -name 'pan.*' -o -path "$work/out/*" -name 'pan.*' | head -1)
    echo "$i $wall $(echo "$user + $system" | bc -l) $kib $(stat -c %s "$out" 2>/dev/null || echo 0)" >> "$work/samples"
    if [[ $round == 1 && $inputs != mixed40 ]]; then
      mkdir -p "$work/kept"
      cp "$out" "$work/kept/$inputs-$tool.${out##*.}"
    fi
  done
  echo "round $round of $rounds done" >&2
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "| Job | Tool | Wall (s) | CPU (s) | Peak RSS (MiB) | Output (KiB) |"
echo "|---|---|---|---|---|---|"
for i in "${!jobs[@]}"; do
  IFS='|' read -r name _ tool _ <<<"${jobs[$i]}"
  wall=$(awk -v i="$i" '$1 == i {print $2}' "$work/samples" | median)
  cpu=$(awk -v i="$i" '$1 == i {print $3}' "$work/samples" | median)
  kib=$(awk -v i="$i" '$1 == i {print $4}' "$work/samples" | sort -n | tail -1)
  bytes=$(awk -v i="$i" '$1 == i {print $5}' "$work/samples" | median)
  printf '| %s | %s | %.2f | %.2f | %d | %d |\n' "$name" "$tool" "$wall" "$cpu" $((kib / 1024)) $((bytes / 1024))
done

# The frames before encoding, from vips_peer's scaling, as the ideal.
for inputs in anim animw; do
  source=$(ls $data/$inputs/pan.*)
  build/bench/vips_peer 400 "$work" .png "$source[n=-1]" >/dev/null
  ext=${source##*.}
  echo
  echo "$inputs: each frame against the earlier build's"
  build/bench/frame_psnr "$work/pan.png" "$work/kept/$inputs-before.$ext" "$work/kept/$inputs-after.$ext" |
    sort -t'(' -k2 -g | head -3
  build/bench/frame_psnr "$work/pan.png" "$work/kept/$inputs-before.$ext" "$work/kept/$inputs-after.$ext" | tail -1
done
