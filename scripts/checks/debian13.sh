#!/usr/bin/env bash
# Tobelin in a fresh Debian 13 system, made with debootstrap (minbase) from
# the mirror that this machine's apt uses, and cached as a tarball:
#   1. the package built here (build-package/, scripts/package.sh) installs
#      with apt, and the installed program takes a real drop of three files
#      from a program outside the system and writes them;
#   2. a clean checkout of HEAD sets itself up (scripts/setup.sh), builds
#      from source and passes the Linux tests;
#   3. in a second fresh system with only a desktop's X client libraries and
#      a Japanese font, and without libstdc++, the portable folder built here
#      (its tarball in build-package/) takes the same drop and run.
# Each system shares /tmp (the X server's socket, the dropped files) and
# /dev, and the fetch caches in ~/.cache/tobelin, with this machine.
#   bash scripts/checks/debian13.sh [--portable-only]
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
bash scripts/setup.sh --debian13

recipe=1   # bump when the system's making changes
source scripts/deps/cache.sh
cache_root=$(cache_root)
tarball="$cache_root/debian13-minbase-r$recipe.tar.gz"
# The first mirror of apt's own entries: deb822 .sources or sources.list.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[[ -n $mirror ]] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)
mkdir -p "$cache_root"
if [[ ! -s $tarball ]]; then
  scratch=$(mktemp -d /var/tmp/tobelin-debootstrap.XXXXXX)
  $sudo debootstrap --variant=minbase --make-tarball="$tarball.part" trixie "$scratch" "$mirror" >/dev/null
  $sudo rm -rf "$scratch"
  mv "$tarball.part" "$tarball"
fi

roots=()
mounts=()
bind() { $sudo mkdir -p "$root$2"; $sudo mount --bind "$1" "$root$2"; mounts=("$root$2" "${mounts[@]}"); }
cleanup() {
  local m r
  for m in "${mounts[@]}"; do $sudo umount -l "$m" || true; done
  # Only once nothing is bound any more, or rm would reach this machine's files.
  for r in "${roots[@]}"; do
    if ! grep -q " $r" /proc/mounts; then $sudo rm -rf "$r"; fi
  done
}
trap cleanup EXIT
# A fresh system from the tarball into $root, outside /tmp, which is bound
# into it.
new_system() {
  root=$(mktemp -d /var/tmp/tobelin-debian13.XXXXXX)
  roots+=("$root")
  $sudo debootstrap --variant=minbase --unpack-tarball="$tarball" trixie "$root" "$mirror" >/dev/null
  $sudo mount -t proc proc "$root/proc"
  mounts=("$root/proc" "${mounts[@]}")
  bind /dev /dev
  bind /tmp /tmp
  bind "$cache_root" /root/.cache/tobelin
  $sudo cp /etc/resolv.conf "$root/etc/resolv.conf"
  # apt downloads as root there: its own download user cannot look names up
  # in a system made with debootstrap inside a sandbox. A failed download is
  # tried again.
  printf 'APT::Sandbox::User "root";\nAcquire::Retries "5";\n' |
    $sudo tee "$root/etc/apt/apt.conf.d/80tobelin" >/dev/null
  # npm there trusts what npm here trusts.
  ca=$(npm config get cafile 2>/dev/null || true)
  [[ -f $ca ]] || ca=/etc/ssl/certs/ca-certificates.crt
  $sudo cp "$ca" "$root/root/host-ca.crt"
  for config in "$(npm config get userconfig)" "$(npm config get globalconfig)"; do
    [[ -f $config ]] && { $sudo mkdir -p "$root$(dirname "$config")"; $sudo cp "$config" "$root$config"; }
  done
  inside apt-get update -q >/dev/null
}
inside() { $sudo chroot "$root" env HOME=/root NODE_EXTRA_CA_CERTS=/root/host-ca.crt LC_ALL=C.UTF-8 "$@"; }
# PROGRAM, put into the system, finds every library there, then is driven
# from outside through a real drop and a run.
drive_inside() {
  if inside ldd "$1" | grep -q 'not found'; then
    inside ldd "$1" >&2
    echo "$1 lacks a library in Debian 13" >&2; exit 1
  fi
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    bash tests/installed_window_check.sh "$repo/build/tests/close_window" \
    $sudo chroot "$root" env LC_ALL=C.UTF-8 "$1"
}

if [[ ${1:-} != --portable-only ]]; then
  new_system

  echo "== Debian 13: the package from Debian 12"
  deb=$(ls build-package/tobelin_*.deb)
  shared=$(mktemp -d /tmp/tobelin-deb.XXXXXX)
  cp "$deb" "$shared/"
  inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$shared/$(basename "$deb")" >/dev/null
  rm -rf "$shared"
  drive_inside /usr/bin/tobelin
  echo "Debian 13: the package installed and ran"

  echo "== Debian 13: a clean checkout, built from source, its Linux tests"
  $sudo git clone -q "$repo" "$root/root/src"
  inside bash -c 'cd /root/src && bash scripts/setup.sh && bash scripts/build.sh -DBUILD_TESTING=ON &&
    cd build && xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" ctest --output-on-failure -j 2'
  echo "Debian 13: the source built and passed its tests"
fi

echo "== Debian 13: the portable folder, without Tcl/Tk, tkdnd, ICU or libstdc++"
new_system
inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  libx11-6 libxft2 libfontconfig1 libxss1 libxext6 fonts-ipafont-gothic >/dev/null
# apt needs libstdc++, but nothing after this point does.
inside dpkg --purge --force-depends libstdc++6 >/dev/null 2>&1
if inside dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | grep -E '^ii +(libstdc\+\+|libtcl|libtk|tcl|tk|tkdnd|libicu)'; then
  echo "the system for the portable folder has one of these installed" >&2; exit 1
fi
folder="/opt/my apps/Tobelin"
$sudo mkdir -p "$root/opt/my apps"
$sudo tar -C "$root/opt/my apps" -xzf "$(ls build-package/Tobelin-*-linux-x86_64.tar.gz)"
drive_inside "$folder/tobelin"
echo "Debian 13: the portable folder ran without Tcl/Tk, tkdnd, ICU or libstdc++ installed"
