#!/usr/bin/env bash
# bench/every_core.sh's jobs for the Windows build under Wine 8.0:
# bench_run.exe against vips_peer.exe on the same libvips DLL, one process
# per CPU side by side, each pinned with taskset to the first 2 and the
# first 8 CPUs (with the wineserver), beside the Linux build and its peers
# on the same files. Prints the median wall times and each platform's
# ratio of Tobelin to its side-by-side peers.
#   bash bench/every_core_wine.sh [ROUNDS]
# Needs build-windows/ (bash scripts/windows/build.sh) and build/.
# EVERY_CORE_CPUS="2 8" and EVERY_CORE_JOBS="small photos webp" choose.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
bash bench/data.sh
data=bench/data
work=$(mktemp -d)
source scripts/windows/wine_display.sh
trap 'stop_wine_display; rm -rf "$work"' EXIT

source bench/every_core_jobs.sh
tools=(linux linux-peers wine wine-peers)

# One tool on one job pinned to CPUs 0..cpus-1; prints the wall time.
run_one() {
  local tool=$1 cpus=$2 inputs=$3 width=$4 quality=$5 format=$6 suffix=$7
  rm -rf "$work/in" "$work/out"
  mkdir -p "$work/out"
  cp -r "$data/$inputs" "$work/in"
  sync
  ls -d "$work"/in/* > "$work/list"
  # Wine's drive Z: is the root of the Linux file system.
  [[ $tool == wine* ]] && sed -i 's|^|Z:|' "$work/list"
  rm -f "$work"/part.*
  split -n "r/$cpus" -d "$work/list" "$work/part."
  local pin=(taskset -c "0-$((cpus - 1))")
  local out=$work/out
  [[ $tool == wine* ]] && out="Z:$work/out"
  case $tool in
    linux) set -- build/bench/bench_run "$width" "$quality" "$format" ;;
    wine) set -- bash scripts/windows/wine_run.sh build-windows/bench_run.exe "$width" "$quality" "$format" ;;
    linux-peers) set -- build/bench/vips_peer "$width" "$out" "$suffix" ;;
    wine-peers) set -- bash scripts/windows/wine_run.sh build-windows/vips_peer.exe "$width" "$out" "$suffix" ;;
  esac
  # The files as @LIST: a Windows command line holds too few for 1000 paths.
  local at=@
  [[ $tool == wine* ]] && at=@Z:
  if [[ $tool == *-peers ]]; then
    /usr/bin/time -f "%e" -o "$work/time" "${pin[@]}" bash -c '
      at=$1 parts=$2; shift 2
      for part in $parts; do
        "$@" "$at$part" &
      done
      wait' _ "$at" "$(echo "$work"/part.*)" "$@" >/dev/null 2>"$work/stderr"
  else
    /usr/bin/time -f "%e" -o "$work/time" "${pin[@]}" "$@" "$at$work/list" >/dev/null 2>"$work/stderr"
  fi || { cat "$work/stderr" >&2; exit 1; }
  # Every file written: by Tobelin into its folder, by the peers into out/.
  local written
  written=$(find "$work"/in/Processed_* "$work/out" -type f 2>/dev/null | wc -l)
  [[ $written == $(wc -l < "$work/list") ]] || {
    echo "$tool wrote $written of $(wc -l < "$work/list") files:" >&2; cat "$work/stderr" >&2; exit 1; }
  cat "$work/time"
}

: > "$work/samples"
for cpus in ${EVERY_CORE_CPUS:-2 8}; do
  # The wineserver works for every Wine process: on the same CPUs.
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  taskset -c "0-$((cpus - 1))" /usr/lib/wine/wineserver -p >/dev/null 2>&1
  for round in $(seq "$rounds"); do
    run_round "$work/samples" "$cpus"
    echo "$cpus CPUs: round $round of $rounds done" >&2
  done
done

echo "| Job | CPUs | Linux: Tobelin, peers (s) | Linux ratio | Wine: Tobelin, peers (s) | Wine ratio | Wine ratio / Linux ratio |"
echo "|---|---|---|---|---|---|---|"
for cpus in ${EVERY_CORE_CPUS:-2 8}; do
  for job in ${EVERY_CORE_JOBS:-small photos webp}; do
    IFS='|' read -r name _ <<<"${jobs[$job]}"
    pick() { samples_of "$work/samples" "$cpus" "$job" "$1" 4 | median; }
    lt=$(pick linux) lp=$(pick linux-peers) wt=$(pick wine) wp=$(pick wine-peers)
    lr=$(echo "$lt / $lp" | bc -l) wr=$(echo "$wt / $wp" | bc -l)
    printf '| %s | %s | %.2f, %.2f | %.2f | %.2f, %.2f | %.2f | %.2f |\n' "$name" "$cpus" "$lt" "$lp" "$lr" \
      "$wt" "$wp" "$wr" "$(echo "$wr / $lr" | bc -l)"
  done
done
