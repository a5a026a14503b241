# Sourced by the checks that try Tobelin in fresh Debian systems: minbase
# systems made with mmdebstrap from the mirror that this machine's apt
# uses, cached as tarballs, each unpacked anew into a chroot that shares
# /tmp (the X server's socket, the dropped files) and /dev, and the fetch
# caches in ~/.cache/tobelin, with this machine. The caller runs from the
# repository's top and sets `trap end_systems EXIT`.
#   new_system RELEASE [ARCH]    a fresh debian12 or debian13 in $root (arm64 runs
#                                under qemu-user)
#   inside COMMAND...            runs COMMAND in it
#   drive_inside PROGRAM         PROGRAM, put into it, takes a real drop and a run
#   drive_portable_inside TARBALL  the portable folder, in it, does the same
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
repo=$PWD
native_arch=$(dpkg --print-architecture)
source scripts/deps/cache.sh
systems_recipe=2   # bump when the systems' making changes
# The first mirror of apt's own entries: deb822 .sources or sources.list.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
[[ -n $mirror ]] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list)

roots=()
mounts=()
binfmt=/proc/sys/fs/binfmt_misc
binfmt_mounted=""
binfmt_registered=""
bind() { $sudo mkdir -p "$root$2"; $sudo mount --bind "$1" "$root$2"; mounts=("$root$2" "${mounts[@]}"); }
end_systems() {
  local m r
  for m in "${mounts[@]}"; do $sudo umount -l "$m" || true; done
  # Only once nothing is bound any more, or rm would reach this machine's files.
  for r in "${roots[@]}"; do
    if ! grep -q " $r" /proc/mounts; then $sudo rm -rf "$r"; fi
  done
  if [[ -n $binfmt_registered ]]; then echo -1 | $sudo tee "$binfmt/qemu-aarch64" >/dev/null || true; fi
  if [[ -n $binfmt_mounted ]]; then $sudo umount "$binfmt" || true; fi
}

# arm64 programs run by themselves through qemu-user: binfmt_misc is
# mounted and qemu-aarch64 registered where they are not yet, and what is
# done here is undone by end_systems.
run_arm64_programs() {
  if [[ ! -e $binfmt/register ]]; then
    $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
    binfmt_mounted=1
  fi
  if [[ ! -e $binfmt/qemu-aarch64 ]]; then
    $sudo tee "$binfmt/register" </usr/lib/binfmt.d/qemu-aarch64.conf >/dev/null
    binfmt_registered=1
  fi
}

suite_of() { case $1 in debian12) echo bookworm ;; debian13) echo trixie ;; esac; }

# The cached tarball of a fresh minbase RELEASE for ARCH, the whole system,
# made first when there is none: mmdebstrap installs it in one pass of apt
# and dpkg (half debootstrap's time, whose second stage runs every
# package's scripts anew), under qemu-user for another architecture.
system_tarball() {
  local release=$1 arch=$2 tarball
  tarball="$(cache_root)/$release-$arch-minbase-r$systems_recipe.tar.gz"
  mkdir -p "$(cache_root)"
  if [[ ! -s $tarball ]]; then
    $sudo mmdebstrap --quiet --variant=minbase --architectures="$arch" "$(suite_of "$release")" \
      "${tarball%.tar.gz}.part.tar.gz" "$mirror" >/dev/null
    mv "${tarball%.tar.gz}.part.tar.gz" "$tarball"
  fi
  echo "$tarball"
}

# A fresh system into $root, outside /tmp, which is bound into it.
new_system() {
  local release=$1 arch=${2:-$native_arch} tarball ca config
  [[ $arch == "$native_arch" ]] || run_arm64_programs
  tarball=$(system_tarball "$release" "$arch")
  root=$(mktemp -d "/var/tmp/tobelin-$release.XXXXXX")
  roots+=("$root")
  $sudo tar -C "$root" -xzf "$tarball"
  $sudo mount -t proc proc "$root/proc"
  mounts=("$root/proc" "${mounts[@]}")
  bind /dev /dev
  bind /tmp /tmp
  bind "$(cache_root)" /root/.cache/tobelin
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
    echo "$1 lacks a library in this system" >&2; exit 1
  fi
  # Checks that run side by side take turns: xvfb-run's choice of a free
  # display is not safe from another one made at the same moment.
  flock /tmp/tobelin-drive.lock xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    bash tests/window/installed_window_check.sh "$repo/build/tests/close_window" \
    $sudo chroot "$root" env LC_ALL=C.UTF-8 "$1"
}
# Installs the Debian package file DEB into the system with apt.
install_inside() {
  local shared
  shared=$(mktemp -d /tmp/tobelin-deb.XXXXXX)
  cp "$1" "$shared/"
  inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$shared/$(basename "$1")" >/dev/null
  rm -rf "$shared"
}
# The portable folder of TARBALL, unpacked into a path with a space in a
# system with only a desktop's X client libraries and a Japanese font
# besides minbase (no Tcl/Tk, tkdnd, ICU or C++ runtime), takes a real drop
# and a run.
drive_portable_inside() {
  local folder="/opt/my apps/Tobelin"
  strip_to_desktop_libraries
  $sudo mkdir -p "$root/opt/my apps"
  $sudo tar -C "$root/opt/my apps" -xzf "$1"
  drive_inside "$folder/tobelin"
}
strip_to_desktop_libraries() {
  inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    libx11-6 libxft2 libfontconfig1 libxss1 libxext6 fonts-ipafont-gothic >/dev/null
  # apt needs libstdc++, but nothing after this point does.
  inside dpkg --purge --force-depends libstdc++6 >/dev/null 2>&1
  if inside dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | grep -E '^ii +(libstdc\+\+|libtcl|libtk|tcl|tk|tkdnd|libicu)'; then
    echo "the system for the portable folder has one of these installed" >&2; exit 1
  fi
}
