#!/usr/bin/env bash
# Two builds of Tobelin and their peers, paired: each round runs every tool
# on every job in turn, so that the machine's drift falls on all alike.
# Prints the median wall time, CPU time (user + system) and the largest
# peak RSS of each, checks that both builds wrote the same JPEG bytes, and,
# when build-windows/bench_run.exe exists, times it under Wine against the
# Linux bench_run on the same files.
#   bash bench/compare_builds.sh BEFORE_BUILD_DIR [ROUNDS]
# BEFORE_BUILD_DIR holds bench/bench_run of the earlier build, for example
#   git worktree add /tmp/before <commit> && cmake -S /tmp/before -B /tmp/before/build && \
#   cmake --build /tmp/before/build --target bench_run tobelin_images
set -euo pipefail
cd "$(dirname "$0")/.."
before=$(cd "$1" && pwd)
rounds=${2:-5}
bash scripts/setup.sh --bench
bash scripts/build.sh -DBUILD_TESTING=ON >/dev/null
bash bench/data.sh
data=bench/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | inputs | command, with IN and OUT for the folders
jobs=(
  "JPEG→JPEG|photos|before|$before/bench/bench_run 800 90 keep IN/*"
  "JPEG→JPEG|photos|after|build/bench/bench_run 800 90 keep IN/*"
  "JPEG→JPEG|photos|vips_peer|build/bench/vips_peer 800 OUT .jpg[Q=90] IN/*"
  "JPEG→JPEG|photos|vipsthumbnail|vipsthumbnail --size 800x100000 --no-rotate -o OUT/%s.jpg[Q=90] IN/*"
  "JPEG→WebP|photos|before|$before/bench/bench_run 800 90 webp IN/*"
  "JPEG→WebP|photos|after|build/bench/bench_run 800 90 webp IN/*"
  "JPEG→WebP|photos|vips_peer|build/bench/vips_peer 800 OUT .webp[Q=90] IN/*"
  "JPEG→WebP|photos|vipsthumbnail|vipsthumbnail --size 800x100000 --no-rotate -o OUT/%s.webp[Q=90] IN/*"
  "3840x2400 → 16000|enlarge|before|$before/bench/bench_run 16000 90 keep IN/*"
  "3840x2400 → 16000|enlarge|after|build/bench/bench_run 16000 90 keep IN/*"
  "GIF, 54 frames → 400|anim|before|$before/bench/bench_run 400 90 keep IN/*"
  "GIF, 54 frames → 400|anim|after|build/bench/bench_run 400 90 keep IN/*"
  "GIF, 54 frames → 400|anim|vips_peer|build/bench/vips_peer 400 OUT .gif IN/pan.gif[n=-1]"
  "GIF, 54 frames → 400|anim|vipsthumbnail|vipsthumbnail --size 400x100000 -o OUT/%s.gif IN/pan.gif[n=-1]"
  "10 photos → 400|ten|after|build/bench/bench_run 400 90 keep IN/*"
  "The GIF, then 10 photos → 400|mixed|before|$before/bench/bench_run 400 90 keep IN/*"
  "The GIF, then 10 photos → 400|mixed|after|build/bench/bench_run 400 90 keep IN/*"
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
    echo "$i $wall $(echo "$user + $system" | bc -l) $kib" >> "$work/samples"
    # The JPEG bytes of the two builds, once.
    if [[ $round == 1 && $name == "JPEG→JPEG" && ( $tool == before || $tool == after ) ]]; then
      rm -rf "$work/jpeg-$tool"
      mv "$work"/in/Processed_* "$work/jpeg-$tool"
    fi
  done
  echo "round $round of $rounds done" >&2
done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "| Job | Tool | Wall (s) | CPU (s) | Peak RSS (MiB) |"
echo "|---|---|---|---|---|"
for i in "${!jobs[@]}"; do
  IFS='|' read -r name _ tool _ <<<"${jobs[$i]}"
  wall=$(awk -v i="$i" '$1 == i {print $2}' "$work/samples" | median)
  cpu=$(awk -v i="$i" '$1 == i {print $3}' "$work/samples" | median)
  kib=$(awk -v i="$i" '$1 == i {print $4}' "$work/samples" | sort -n | tail -1)
  printf '| %s | %s | %.2f | %.2f | %d |\n' "$name" "$tool" "$wall" "$cpu" $((kib / 1024))
done
same=0 total=0
for f in "$work"/jpeg-after/*; do
  total=$((total + 1))
  cmp -s "$f" "$work/jpeg-before/$(basename "$f")" && same=$((same + 1))
done
echo
echo "JPEG→JPEG outputs byte-identical between the builds: $same of $total"

if [[ -f build-windows/bench_run.exe ]]; then
  # The Windows build under Wine against the Linux one, on the same files.
  source scripts/windows/wine_display.sh
  trap 'stop_wine_display; rm -rf "$work"' EXIT
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
  : > "$work/wine"
  for round in $(seq "$rounds"); do
    for platform in linux wine; do
      rm -rf "$work/in"; cp -r "$data/photos" "$work/in"; sync
      if [[ $platform == linux ]]; then
        /usr/bin/time -f "%e" -o "$work/time" build/bench/bench_run 800 90 keep "$work"/in/*.jpg >/dev/null 2>&1
      else
        # Wine's drive Z: is the root of the Linux file system.
        files=(); for f in "$work"/in/*.jpg; do files+=("Z:$f"); done
        /usr/bin/time -f "%e" -o "$work/time" bash scripts/windows/wine_run.sh build-windows/bench_run.exe \
          800 90 keep "${files[@]}" >/dev/null 2>&1
      fi
      echo "$platform $(cat "$work/time")" >> "$work/wine"
    done
  done
  linux=$(awk '$1 == "linux" {print $2}' "$work/wine" | median)
  wine=$(awk '$1 == "wine" {print $2}' "$work/wine" | median)
  echo "bench_run JPEG→JPEG: Linux $linux s, Windows under Wine $wine s ($(printf '%.2f' "$(echo "$wine / $linux" | bc -l)")×)"
fi
