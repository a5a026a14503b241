# Sourced by the scripts that run a GoogleTest program whole: most of its
# tests keep one thread busy, so it runs in one shard a core (two at
# least), side by side, and each shard's output follows once all have
# ended. The tests themselves are the program's, as many and as named.
#   in_shards [LAUNCHER... --] PROGRAM [ARGUMENT...]
#       runs LAUNCHER... env GTEST_TOTAL_SHARDS=N GTEST_SHARD_INDEX=I PROGRAM ...
#       (a launcher such as a chroot passes on no environment of its own);
#       fails when a shard fails, and sets shards to N and shards_passed to
#       the number of tests that passed.
in_shards() {
  local launcher=() logs shard failed=0 pids=()
  if [[ " $* " == *" -- "* ]]; then
    while [[ $1 != -- ]]; do launcher+=("$1"); shift; done
    shift
  fi
  shards=$(nproc)
  ((shards >= 2)) || shards=2
  logs=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-shards.XXXXXX")
  for ((shard = 0; shard < shards; shard++)); do
    "${launcher[@]}" env GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" "$@" \
      >"$logs/$shard.log" 2>&1 &
    pids+=($!)
  done
  for ((shard = 0; shard < shards; shard++)); do
    wait "${pids[shard]}" || failed=1
  done
  cat "$logs"/*.log
  shards_passed=$(awk '/^\[  PASSED  \]/ { n += $4 } END { print n + 0 }' "$logs"/*.log)
  rm -rf "$logs"
  return "$failed"
}
