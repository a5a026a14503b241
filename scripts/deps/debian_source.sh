# Sourced: fetching Debian's source packages through a deb-src entry of our
# own, made from the system's own entries (deb822 .sources or one-line
# sources.list) and removed again.

# with_deb_src SUITE COMMAND...: runs COMMAND with that entry in place, for
# the release SUITE (its updates and security suites too) instead of this
# system's own when SUITE is given; keeps COMMAND's status.
with_deb_src() {
  local suite=$1 sudo="" list status=0
  shift
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  . /etc/os-release
  local codename=${suite:+s/${VERSION_CODENAME}/${suite}/g}
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    list=/etc/apt/sources.list.d/tobelin-src.sources
    sed -e 's/^Types: deb$/Types: deb-src/' -e "/^Suites:/${codename:-b}" \
      /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  else
    list=/etc/apt/sources.list.d/tobelin-src.list
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | sed "${codename:-b}" | $sudo tee "$list" >/dev/null
  fi
  $sudo apt-get update -q >&2
  "$@" || status=$?
  $sudo rm -f "$list"
  $sudo apt-get update -q >/dev/null || true
  return $status
}

# fetch_debian_source DIR PACKAGE=VERSION... downloads this release's source
# packages into DIR.
fetch_debian_source() {
  local dir=$1
  shift
  # As root: apt's own download user cannot look names up in a system made
  # with debootstrap inside a sandbox.
  with_deb_src "" bash -c 'cd "$1" && shift && apt-get source -o Acquire::Retries=5 \
    -o APT::Sandbox::User=root --download-only -q "$@" >&2' _ "$dir" "$@"
}

# fetch_debian_orig DIR SUITE PACKAGE=VERSION=SHA256... downloads the
# original tarball of each source package of another release's SUITE into
# DIR and checks it against its SHA-256; prints each tarball's path, in
# order. The tarballs alone: an upload's newest Debian files may not have
# reached every mirror yet, while its tarball has.
fetch_debian_orig() {
  local dir=$1 suite=$2 pinned uris uri
  shift 2
  local packages=()
  for pinned in "$@"; do packages+=("${pinned%=*}"); done
  uris=$(with_deb_src "$suite" apt-get source --print-uris -q "${packages[@]}" 2>/dev/null) || true
  for pinned in "$@"; do
    local package=${pinned%%=*}
    uri=$(echo "$uris" | grep -o "'[^']*/${package}_[^']*\.orig\.tar\.[a-z]*'" | tr -d "'" | head -n 1)
    [[ -n $uri ]] || { echo "No original tarball of ${pinned%=*} in $suite" >&2; return 1; }
    /usr/lib/apt/apt-helper -o Acquire::Retries=5 download-file "$uri" "$dir/$(basename "$uri")" \
      "SHA256:${pinned##*=}" >&2
    echo "$dir/$(basename "$uri")"
  done
}
