#!/usr/bin/env bash
# Tobelin's run against the same libvips run side by side, one process per
# CPU (bench/vips_peer, the list split evenly), and one peer process alone,
# each pinned with taskset to the first 2 and the first 8 CPUs. Paired:
# every round runs every tool on every job in turn. Prints the median wall
# and CPU time (user + system) and the largest peak RSS of one process.
#   bash bench/every_core.sh [ROUNDS] [BEFORE_BUILD_DIR]
# With BEFORE_BUILD_DIR (see compare_builds.sh), its bench_run runs too.
# EVERY_CORE_CPUS="2 8" and EVERY_CORE_JOBS="small photos webp" choose.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
before=${2:+$(cd "$2" && pwd)}
bash bench/data.sh
data=bench/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source bench/every_core_jobs.sh
tools=(after peers peer)
[[ -n $before ]] && tools=(before "${tools[@]}")

# Runs one tool on one job pinned to CPUs 0..cpus-1; prints "wall cpu kib".
run_one() {
  local tool=$1 cpus=$2 inputs=$3 width=$4 quality=$5 format=$6 suffix=$7
  rm -rf "$work/in" "$work/out"
  mkdir -p "$work/out"
  cp -r "$data/$inputs" "$work/in"
  sync
  local pin=(taskset -c "0-$((cpus - 1))")
  case $tool in
    before | after)
      local build=build
      [[ $tool == before ]] && build=$before
      /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${pin[@]}" "$build/bench/bench_run" \
        "$width" "$quality" "$format" "$work"/in/* >/dev/null 2>"$work/stderr" ;;
    peer)
      /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${pin[@]}" build/bench/vips_peer \
        "$width" "$work/out" "$suffix" "$work"/in/* >/dev/null 2>"$work/stderr" ;;
    peers)
      # The list dealt out in turn, so that each process gets its share of
      # every size.
      ls -d "$work"/in/* > "$work/list"
      rm -f "$work"/part.*
      split -n "r/$cpus" -d "$work/list" "$work/part."
      /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${pin[@]}" bash -c '
        out=$1 width=$2 suffix=$3; shift 3
        for part in "$@"; do
          mapfile -t files < "$part"
          build/bench/vips_peer "$width" "$out" "$suffix" "${files[@]}" &
        done
        wait' _ "$work/out" "$width" "$suffix" "$work"/part.* >/dev/null 2>"$work/stderr" ;;
  esac || { cat "$work/stderr" >&2; exit 1; }
  read -r wall user system kib < "$work/time"
  echo "$wall $(echo "$user + $system" | bc -l) $kib"
}

: > "$work/samples"
for round in $(seq "$rounds"); do
  for cpus in ${EVERY_CORE_CPUS:-2 8}; do
    run_round "$work/samples" "$cpus"
  done
  echo "round $round of $rounds done" >&2
done

echo "| Job | CPUs | Tool | Wall (s) | CPU (s) | Peak RSS of one process (MiB) | Wall / peers' | CPU / peers' |"
echo "|---|---|---|---|---|---|---|---|"
for cpus in ${EVERY_CORE_CPUS:-2 8}; do
  for job in ${EVERY_CORE_JOBS:-small photos webp}; do
    IFS='|' read -r name _ <<<"${jobs[$job]}"
    pick() { samples_of "$work/samples" "$cpus" "$job" "$1" "$2"; }
    peers_wall=$(pick peers 4 | median)
    peers_cpu=$(pick peers 5 | median)
    for tool in "${tools[@]}"; do
      wall=$(pick "$tool" 4 | median)
      cpu=$(pick "$tool" 5 | median)
      kib=$(pick "$tool" 6 | sort -n | tail -1)
      label=$tool
      case $tool in
        after) label=Tobelin ;;
        before) label="Tobelin before" ;;
        peers) label="vips_peer × $cpus, side by side" ;;
        peer) label="vips_peer alone" ;;
      esac
      printf '| %s | %s | %s | %.2f | %.2f | %d | %.2f | %.2f |\n' "$name" "$cpus" "$label" "$wall" "$cpu" \
        $((kib / 1024)) "$(echo "$wall / $peers_wall" | bc -l)" "$(echo "$cpu / $peers_cpu" | bc -l)"
    done
  done
done
