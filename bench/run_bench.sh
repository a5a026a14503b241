#!/usr/bin/env bash
# Times Tobelin's processing run against vipsthumbnail (Debian's, on libvips
# 8.14), vips_peer (vipsthumbnail's work on Tobelin's own libvips 8.18) and
# ImageMagick on the same real photographs (Debian's mate-backgrounds
# wallpapers), reports the
# median wall time, peak RSS and PSNR against a full-resolution Lanczos
# reference, and writes bench/results/table.md. Usage: bash bench/run_bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
bash scripts/setup.sh --bench
bash scripts/build.sh >/dev/null

data=bench/data
bash bench/data.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results=bench/results
mkdir -p $results

# Prints "seconds peak_kib" for one command.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    cat "$work/stderr" >&2; return 1; }
  cat "$work/time"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Runs one tool ROUNDS times on a fresh copy of the inputs; prints median
# seconds, the largest peak RSS in MiB, and the median seconds of Tobelin's
# run alone, without its start-up ("–" for other tools).
run_tool() {
  local name=$1 inputs=$2; shift 2
  local times=() peaks=() runs=()
  for _ in $(seq "$rounds"); do
    rm -rf "$work/in" "$work/out"; mkdir -p "$work/out"; cp -r "$inputs" "$work/in"
    sync
    read -r t m < <(measure "$@")
    times+=("$t"); peaks+=("$m")
    runs+=($(sed -n 's/^run seconds: //p' "$work/stderr"))
  done
  local t m r=–
  t=$(printf '%s\n' "${times[@]}" | median)
  m=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
  [[ ${#runs[@]} -gt 0 ]] && r=$(printf '%.2f' "$(printf '%s\n' "${runs[@]}" | median)")
  echo "$name $t $((m / 1024)) $r"
}

table=$results/table.md
echo "| Job | Tool | Median wall time (s) | Ratio to vipsthumbnail | Ratio to vips_peer | Peak RSS (MiB) | RSS ratio | Run alone (s) |" > $table
echo "|---|---|---|---|---|---|---|---|" >> $table

job() { # label inputs ext vips_suffix mode im_args [Tobelin's inputs]
  local label=$1 inputs=$2 ext=$3 vips_suffix=$4 mode=$5 im_args=$6 tobelin_inputs=${7:-$2}
  local lines=()
  lines+=("$(run_tool vipsthumbnail "$inputs" bash -c "vipsthumbnail --size 800x100000 --no-rotate -o '$work/out/%s$vips_suffix' $work/in/*")")
  lines+=("$(run_tool vips_peer "$inputs" bash -c "build/bench/vips_peer 800 $work/out '$vips_suffix' $work/in/*")")
  lines+=("$(run_tool Tobelin "$tobelin_inputs" bash -c "build/bench/bench_run 800 90 $mode $work/in/*")")
  lines+=("$(run_tool mogrify "$inputs" bash -c "mogrify -path $work/out -filter Lanczos -resize 800x $im_args $work/in/*")")
  read -r _ base_t base_m _ <<< "${lines[0]}"
  read -r _ peer_t _ _ <<< "${lines[1]}"
  for l in "${lines[@]}"; do
    read -r tool t m r <<< "$l"
    printf '| %s | %s | %s | %.2f | %.2f | %s | %.2f | %s |\n' "$label" "$tool" "$t" \
      "$(echo "$t / $base_t" | bc -l)" "$(echo "$t / $peer_t" | bc -l)" "$m" "$(echo "$m / $base_m" | bc -l)" \
      "$r" >> $table
  done
}

job "JPEG→JPEG" $data/photos .jpg ".jpg[Q=90]" keep "-quality 90"
job "JPEG→WebP" $data/photos .webp ".webp[Q=90]" webp "-quality 90 -format webp"
job "PNG+alpha→JPEG" $data/png .jpg ".jpg[Q=90]" keep "-quality 90 -format jpg -background white -flatten" \
  $data/png-named-jpg

# Copying small non-images.
read -r _ cp_t cp_m _ < <(run_tool cp $data/small bash -c "cp --preserve=timestamps,mode $work/in/* $work/out/")
read -r _ tb_t tb_m tb_r < <(run_tool Tobelin $data/small bash -c "build/bench/bench_run 800 90 keep $work/in/*")
printf '| 1000 small files (copy) | cp | %s | – | – | %s | – | – |\n' "$cp_t" "$cp_m" >> $table
printf '| 1000 small files (copy) | Tobelin | %s | %.2f × cp | – | %s | – | %s (%.2f × cp) |\n' "$tb_t" \
  "$(echo "$tb_t / $cp_t" | bc -l)" "$tb_m" "$tb_r" "$(echo "$tb_r / $cp_t" | bc -l)" >> $table

# Enlargement: Lanczos-3 to a width of 16000, against libvips's own resize.
echo >> $table
echo "| Enlarged 3840x2400 → 16000x10000 | Median wall time (s) | Peak RSS (MiB) |" >> $table
echo "|---|---|---|" >> $table
read -r _ vr_t vr_m _ < <(run_tool vips_resize $data/enlarge bash -c \
  "vips resize $work/in/e3840.jpg '$work/out/e.jpg[Q=90]' 4.1666667 --kernel lanczos3")
read -r _ te_t te_m _ < <(run_tool Tobelin $data/enlarge bash -c "build/bench/bench_run 16000 90 keep $work/in/*")
printf '| vips resize (Lanczos 3) | %s | %s |\n' "$vr_t" "$vr_m" >> $table
printf '| Tobelin | %s (%.2f×) | %s (%.2f×) |\n' "$te_t" "$(echo "$te_t / $vr_t" | bc -l)" "$te_m" \
  "$(echo "$te_m / $vr_m" | bc -l)" >> $table

# An animated GIF scaled to 400 wide, every frame kept, against libvips's
# own thumbnailer (all frames) and ImageMagick.
echo >> $table
echo "| Animated GIF, 54 frames 800x500 → 400 wide | Median wall time (s) | Ratio to vipsthumbnail | Peak RSS (MiB) | RSS ratio | Output (KiB) |" >> $table
echo "|---|---|---|---|---|---|" >> $table
read -r _ vt_t vt_m _ < <(run_tool vipsthumbnail $data/anim bash -c \
  "vipsthumbnail --size 400x100000 -o '$work/out/%s.gif' '$work/in/pan.gif[n=-1]'")
vt_size=$(( $(stat -c %s "$work/out/pan.gif") / 1024 ))
read -r _ an_t an_m _ < <(run_tool Tobelin $data/anim bash -c "build/bench/bench_run 400 90 keep $work/in/*")
an_size=$(( $(stat -c %s "$work"/in/Processed_*/pan.gif) / 1024 ))
read -r _ im_t im_m _ < <(run_tool mogrify $data/anim bash -c "mogrify -path $work/out -coalesce -resize 400x $work/in/pan.gif")
im_size=$(( $(stat -c %s "$work/out/pan.gif") / 1024 ))
anim_row() { # tool seconds MiB KiB
  printf '| %s | %s | %.2f | %s | %.2f | %s |\n' "$1" "$2" "$(echo "$2 / $vt_t" | bc -l)" "$3" \
    "$(echo "$3 / $vt_m" | bc -l)" "$4" >> $table
}
read -r _ vp_t vp_m _ < <(run_tool vips_peer $data/anim bash -c \
  "build/bench/vips_peer 400 $work/out .gif '$work/in/pan.gif[n=-1]'")
vp_size=$(( $(stat -c %s "$work/out/pan.gif") / 1024 ))
anim_row "vipsthumbnail [n=-1]" "$vt_t" "$vt_m" "$vt_size"
anim_row "vips_peer [n=-1]" "$vp_t" "$vp_m" "$vp_size"
anim_row Tobelin "$an_t" "$an_m" "$an_size"
anim_row "mogrify -coalesce -resize" "$im_t" "$im_m" "$im_size"

# The same GIF first in a list of ten photographs: the photographs must not
# wait behind it, so the batch should take about as long as the GIF alone.
echo >> $table
echo "| The GIF, then 10 photographs → 400 wide | Median wall time (s) | Peak RSS (MiB) |" >> $table
echo "|---|---|---|" >> $table
read -r _ ph_t ph_m _ < <(run_tool Tobelin $data/ten bash -c "build/bench/bench_run 400 90 keep $work/in/*")
read -r _ mx_t mx_m _ < <(run_tool Tobelin $data/mixed bash -c "build/bench/bench_run 400 90 keep $work/in/*")
printf '| Tobelin, the GIF alone | %s | %s |\n' "$an_t" "$an_m" >> $table
printf '| Tobelin, the photographs alone | %s | %s |\n' "$ph_t" "$ph_m" >> $table
printf '| Tobelin, the GIF and the photographs | %s (%.2f × the GIF alone) | %s |\n' "$mx_t" \
  "$(echo "$mx_t / $an_t" | bc -l)" "$mx_m" >> $table

# 10,000 files in one run, to WebP at width 100: time, peak memory and the
# descriptors still open at the end (0, 1, 2 and the listing's own).
echo >> $table
echo "| 10,000 files (4,000 photos, 1,000 damaged, 5,000 texts) → WebP, width 100 | Median wall time (s) | Peak RSS (MiB) | Open descriptors at the end |" >> $table
echo "|---|---|---|---|" >> $table
read -r _ many_t many_m _ < <(run_tool Tobelin $data/many bash -c "build/bench/bench_run 100 90 webp $work/in/*")
printf '| Tobelin | %s | %s | %s |\n' "$many_t" "$many_m" "$(sed -n 's/^open descriptors: //p' "$work/stderr")" >> $table

# Quality: PSNR of each tool's output against ImageMagick's Lanczos resize of
# the full-resolution decode, per file, for a reduction to 800 and an
# enlargement to 1600.
# The reference is made at each output's own size: heights differ by one
# where a tool rounds instead of truncating.
psnr() { # output source
  local size
  size=$(identify -format '%wx%h' "$1")
  convert "$2" -filter Lanczos -resize "$size!" "$work/ref.png"
  compare -metric PSNR "$1" "$work/ref.png" null: 2>&1 | awk '{print $1}' || true
}
quality_table() { # title inputs width
  local title=$1 inputs=$2 width=$3
  echo >> $table
  echo "| $title | Tobelin PSNR (dB) | vipsthumbnail PSNR (dB) | mogrify PSNR (dB) |" >> $table
  echo "|---|---|---|---|" >> $table
  rm -rf "$work/in" "$work/q"; mkdir -p "$work/q/vt" "$work/q/im"; cp -r "$inputs" "$work/in"
  build/bench/bench_run "$width" 90 keep "$work"/in/* 2>/dev/null
  vipsthumbnail --size "${width}x100000" --no-rotate -o "$work/q/vt/%s.jpg[Q=90]" "$work"/in/*.jpg
  mogrify -path "$work/q/im" -filter Lanczos -resize "${width}x" -quality 90 "$work"/in/*.jpg
  local tb_dir base tb_name
  tb_dir=$(ls -d "$work"/in/Processed_* | head -1)
  for f in "$work"/in/*.jpg; do
    base=$(basename "$f")
    tb_name=$(echo "${base%.*}" | tr 'A-Z ' 'a-z-').jpg
    printf '| %s | %s | %s | %s |\n' "$base" "$(psnr "$tb_dir/$tb_name" "$f")" \
      "$(psnr "$work/q/vt/${base%.*}.jpg" "$f")" "$(psnr "$work/q/im/$base" "$f")" >> $table
  done
}
quality_table "Reduced to 800" $data/photos 800
quality_table "Enlarged from 960 to 1600" $data/reduced 1600

# Time from start to the main window on the screen, under Xvfb.
echo >> $table
echo "| Window on screen after start | Median of 5 (s) |" >> $table
echo "|---|---|" >> $table
printf '| tobelin | %s |\n' "$(xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
  'for _ in 1 2 3 4 5; do build/bench/window_start build/tobelin; done' | median)" >> $table
cat $table
