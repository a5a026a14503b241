#!/usr/bin/env bash
# Runs the image workers hard, many times: two workers (one per core) over
# 1,500 tiny JPEGs scaled to a width of 40, the load that once corrupted
# liborc's heap. Any failed run or sanitizer report counts.
#   bash scripts/sanitizers/stress.sh [RUNS] [asan|release]
# asan builds build-asan/ (AddressSanitizer and UBSan), release uses build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-50}
kind=${2:-asan}
if [[ $kind == asan ]]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    >/dev/null
  cmake --build build-asan -j "$(nproc)" --target bench_run tobelin_images >/dev/null
  build=build-asan
else
  bash scripts/build.sh >/dev/null
  build=build
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
vips black "$work/seed.v" 64 48 --bands 3
vips gaussnoise "$work/noise.v" 64 48
vips add "$work/seed.v" "$work/noise.v" "$work/mixed.v"
vips copy "$work/mixed.v" "$work/seed.jpg"
for i in $(seq 1500); do cp "$work/seed.jpg" "$work/in/p$i.jpg"; done
failed=0
for run in $(seq "$runs"); do
  rm -rf "$work"/in/Processed_*
  if ! ASAN_OPTIONS="detect_leaks=0 abort_on_error=1" LD_LIBRARY_PATH="$PWD/$build" \
       "$build/bench/bench_run" 40 90 keep "$work"/in/*.jpg >"$work/out" 2>&1 ||
     grep -q "AddressSanitizer\|runtime error" "$work/out"; then
    failed=$((failed + 1))
    echo "run $run failed:"; grep -m5 "ERROR\|SUMMARY\|#[0-9] " "$work/out" || tail -5 "$work/out"
  fi
done
echo "$failed of $runs runs failed"
[[ $failed -eq 0 ]]
