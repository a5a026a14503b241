#!/usr/bin/env bash
# Tobelin for 64-bit ARM, cross-built here (scripts/arm64/build.sh,
# scripts/package.sh --arm64), in fresh arm64 systems run under qemu-user
# (scripts/checks/systems.sh):
#   1. every ELF file of both arm64 downloads is AArch64, their notices
#      name every library they hold, and the portable folder needs glibc
#      2.35 at most;
#   2. in Debian 12 for arm64: the processing tests pass; a JPEG and a WebP
#      rewrite give the pixels of the x86-64 build, within the codecs'
#      rounding (libvips picks its vector code by CPU at run time); the
#      .deb installs with apt, and the installed program takes a real drop
#      of three files from a program on this machine's X server and writes
#      them;
#   3. in Debian 13 for arm64 with only a desktop's X client libraries and a
#      Japanese font, the portable folder takes the same drop and run.
# Needs the test build (scripts/test.sh) for its window closer and the
# x86-64 rewrites.
#   bash scripts/checks/arm64.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
# Cross-built on Debian 12 only, whose arm64 packages it links.
. /etc/os-release
if [[ ${VERSION_CODENAME:-} != bookworm ]]; then
  echo "arm64: not built or tried here: it is cross-built on Debian 12 (this is ${PRETTY_NAME:-another system})."
  exit 0
fi
bash scripts/setup.sh --arm64
source scripts/checks/systems.sh
trap end_systems EXIT
fail() { echo "arm64: $*" >&2; exit 1; }
# The two systems, when they are not cached yet, are made while the
# program builds: their packages' scripts run under qemu, which keeps one
# core busy for a minute or more.
run_arm64_programs
{ system_tarball debian12 arm64 && system_tarball debian13 arm64; } >/dev/null &
systems=$!
bash scripts/arm64/build.sh
bash scripts/package.sh --arm64
wait "$systems" || fail "the arm64 systems could not be made"

echo "== arm64: the downloads hold AArch64 files only"
deb=$(ls build-package-arm64/tobelin_*_arm64.deb)
tarball=$(ls build-package-arm64/Tobelin-*-linux-aarch64.tar.gz)
unpacked=$(mktemp -d /tmp/tobelin-arm64.XXXXXX)
dpkg-deb -x "$deb" "$unpacked/deb"
mkdir "$unpacked/portable"
tar -C "$unpacked/portable" -xzf "$tarball"
elves=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file") == $'\x7fELF' ]] || continue
  machine=$(readelf -h "$file" | sed -n 's/^ *Machine: *//p')
  [[ $machine == AArch64 ]] || fail "$file is for $machine"
  elves=$((elves + 1))
done < <(find "$unpacked" -type f -print0)
echo "arm64: all $elves ELF files of the two downloads are AArch64"
newest=$(find "$unpacked/portable" -type f \( -name tobelin -o -name '*.so' -o -name '*.so.*' \) \
  -exec aarch64-linux-gnu-objdump -T {} + | grep -oE 'GLIBC_[0-9.]+' | sort -uV | tail -n 1)
echo "arm64: the newest glibc interface that the portable folder uses is $newest"
[[ $(printf '%s\n' "$newest" GLIBC_2.35 | sort -V | tail -n 1) == GLIBC_2.35 ]] ||
  fail "the portable folder needs $newest, newer than GLIBC_2.35"
bash scripts/packaging/check_notices.sh "$unpacked/deb/usr/share/doc/tobelin/THIRD-PARTY-NOTICES.txt" \
  "$unpacked/deb"
bash scripts/packaging/check_notices.sh "$unpacked/portable/Tobelin/THIRD-PARTY-NOTICES.txt" \
  "$unpacked/portable/Tobelin"
rm -rf "$unpacked"

echo "== arm64: Debian 12, the processing tests"
new_system debian12 arm64
# The tests read their fixtures, and find their libraries, where they were built.
[[ $repo == /tmp/* ]] || bind "$repo" "$repo"
[[ $(inside uname -m) == aarch64 ]] || fail "the system does not run as aarch64"
# All but these. One counts the run's worker threads in /proc/self/task
# once the run has joined them. qemu-user wakes a guest thread's joiner
# before its host thread leaves, so a joined worker may still be listed
# there for a moment. The x86-64 builds run it (Wine, like qemu, cannot).
# The others encode 2-megapixel animations in pieces, minutes each under
# qemu; the same code is run by every x86-64 build, and the join and the
# pieces' threads have tests of their own that run here.
# qemu runs each guest thread on a host thread, but most of these tests
# keep one thread busy.
source scripts/checks/shards.sh
in_shards inside timeout 3600 -- "$repo/build-arm64/tests/processing_tests" --gtest_brief=1 \
  --gtest_filter=-Overlap.EveryWorkerHasEndedBeforeABoxIsShown:AnimationPieces.* ||
  fail "the processing tests failed in Debian 12 for arm64"
echo "arm64: the processing tests passed in Debian 12 for arm64: $shards_passed in $shards shards"

echo "== arm64: Debian 12, a JPEG and a WebP rewrite against x86-64's"
for build in x86_64 aarch64; do
  if [[ $build == x86_64 ]]; then
    targets=$(build/tests/vector_targets)
  else
    targets=$(inside "$repo/build-arm64/tests/vector_targets")
  fi
  echo "arm64: libvips on $build: $(paste -sd ' ' <<<"$targets")"
  grep -qx 'vector code: on' <<<"$targets" && grep -q '^target: ' <<<"$targets" ||
    fail "libvips runs no vector code on $build"
done
work=$(mktemp -d /tmp/tobelin-arm64-pixels.XXXXXX)
convert -size 1600x1200 -seed 7 plasma:fractal -attenuate 0.3 +noise Gaussian -quality 92 "$work/photo.jpg"
for kind in keep webp; do
  for build in x86_64 aarch64; do
    mkdir "$work/$kind-$build"
    cp "$work/photo.jpg" "$work/$kind-$build/"
    if [[ $build == x86_64 ]]; then
      build/bench/bench_run 800 90 "$kind" "$work/$kind-$build/photo.jpg" 2>/dev/null
    else
      inside "$repo/build-arm64/bench/bench_run" 800 90 "$kind" "$work/$kind-$build/photo.jpg" 2>/dev/null
    fi
  done
  extension=jpg
  [[ $kind == webp ]] && extension=webp
  x86=$(ls "$work/$kind-x86_64"/Processed_*/photo."$extension")
  arm=$(ls "$work/$kind-aarch64"/Processed_*/photo."$extension")
  [[ $(vipsheader -f width "$arm") == 800 ]] || fail "the $kind rewrite is not 800 wide"
  # The largest difference of any band of any pixel, and the mean one.
  vips subtract "$x86" "$arm" "$work/difference.v"
  vips abs "$work/difference.v" "$work/distance.v"
  largest=$(vips max "$work/distance.v")
  mean=$(vips avg "$work/distance.v")
  echo "arm64: $kind (.$extension): largest difference $largest, mean $mean"
  awk -v l="$largest" -v m="$mean" 'BEGIN { exit !(l <= 8 && m <= 0.5) }' ||
    fail "the arm64 $kind rewrite differs from x86-64's beyond the codecs' rounding"
done
rm -rf "$work"

# The package and the portable folder are each installed by dpkg, whose
# scripts under qemu keep one core busy for a minute or more: they are
# tried side by side, each in a system of its own, and report in order.
side_by_side=$(mktemp -d /tmp/tobelin-arm64-installs.XXXXXX)
(
  echo "== arm64: Debian 12, the package"
  install_inside "$deb"
  drive_inside /usr/bin/tobelin
  echo "arm64: the package installed and ran in Debian 12 for arm64"
) >"$side_by_side/package.log" 2>&1 &
package=$!
(
  # A system of this job's own, which it ends; the rest is this script's.
  roots=() mounts=() binfmt_mounted="" binfmt_registered=""
  trap end_systems EXIT
  echo "== arm64: Debian 13, the portable folder, without Tcl/Tk, tkdnd, ICU or libstdc++"
  new_system debian13 arm64
  drive_portable_inside "$tarball"
  echo "arm64: the portable folder ran in Debian 13 for arm64 without Tcl/Tk, tkdnd, ICU or libstdc++"
) >"$side_by_side/portable.log" 2>&1 &
portable=$!
failed=""
wait "$package" || failed+=" the package"
wait "$portable" || failed+=" the portable folder"
cat "$side_by_side/package.log" "$side_by_side/portable.log"
rm -rf "$side_by_side"
[[ -z $failed ]] || fail "failed in its arm64 system:$failed"
