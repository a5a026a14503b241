#!/usr/bin/env bash
# Two builds of Tobelin on one mixed run, compared byte for byte: a change
# that should not change what is written shows here that it did not.
# The run takes one of every kind the program rewrites (bench/data.sh,
# "formats"), at a width of 800 as they are, at 400 as WebP, and at their
# own size. Prints each output that differs, and exits 1 if any does.
#   bash bench/same_bytes.sh BEFORE_BUILD_DIR [AFTER_BUILD_DIR]
# SAME_BYTES_SETTINGS="WIDTH|QUALITY|webp-or-keep ..." runs those settings
# instead, for a change that should leave only some of them alone.
# BEFORE_BUILD_DIR holds bench/bench_run of the earlier build (see
# compare_builds.sh); AFTER_BUILD_DIR is build/ unless given.
set -euo pipefail
cd "$(dirname "$0")/.."
before=$(cd "$1" && pwd)
after=$(cd "${2:-build}" && pwd)
bash bench/data.sh
data=bench/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

differ=0 outputs=0
# width|quality|webp or keep; no width keeps each picture's own size.
for settings in ${SAME_BYTES_SETTINGS:-"800|90|keep" "400|75|webp" "|90|keep"}; do
  IFS='|' read -r width quality format <<<"$settings"
  for build in before after; do
    rm -rf "$work/$build"
    cp -r "$data/formats" "$work/$build"
    "${!build}/bench/bench_run" "$width" "$quality" "$format" "$work/$build"/* >"$work/stderr" 2>&1 || {
      cat "$work/stderr" >&2; exit 1; }
  done
  for f in "$work"/before/Processed_*/*; do
    outputs=$((outputs + 1))
    name=$(basename "$f")
    after_file=$(echo "$work"/after/Processed_*/"$name")
    if ! cmp -s "$f" "$after_file"; then
      echo "differs: width '${width}' $format $name" >&2
      differ=$((differ + 1))
    fi
  done
  before_count=$(ls "$work"/before/Processed_* | wc -l)
  after_count=$(ls "$work"/after/Processed_* | wc -l)
  [[ $before_count == "$after_count" ]] || {
    echo "width '${width}' $format: $before_count outputs before, $after_count after" >&2; differ=$((differ + 1)); }
done
echo "$((outputs - differ)) of $outputs outputs byte-identical between the builds"
[[ $differ == 0 ]]
