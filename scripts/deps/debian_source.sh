# Sourced: fetch_debian_source DIR PACKAGE=VERSION... downloads Debian's
# source packages into DIR through a deb-src entry of our own, made from
# the system's own entries (deb822 .sources or one-line sources.list) and
# removed again.
fetch_debian_source() {
  local dir=$1 sudo="" list=/etc/apt/sources.list.d/tobelin-src.sources
  shift
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  else
    list=/etc/apt/sources.list.d/tobelin-src.list
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee "$list" >/dev/null
  fi
  $sudo apt-get update -q >&2
  local status=0
  # As root: apt's own download user cannot look names up in a system made
  # with debootstrap inside a sandbox.
  (cd "$dir" && apt-get source -o Acquire::Retries=5 -o APT::Sandbox::User=root \
    --download-only -q "$@" >&2) || status=$?
  $sudo rm -f "$list"
  $sudo apt-get update -q >/dev/null || true
  return $status
}

# Sourced: fetch_debian_orig DIR SUITE PACKAGE VERSION SHA256 downloads the
# original tarball of a source package in another release's SUITE (its
# security suite too), through the system's own mirrors, and checks it
# against SHA256. The tarball alone: an upload's newest Debian files may
# not have reached every mirror yet, while its tarball has.
fetch_debian_orig() {
  local dir=$1 suite=$2 package=$3 version=$4 sha256=$5 sudo="" list uris uri file
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  . /etc/os-release
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    list=/etc/apt/sources.list.d/tobelin-orig.sources
    sed -e 's/^Types: deb$/Types: deb-src/' -e "/^Suites:/s/${VERSION_CODENAME}/${suite}/g" \
      /etc/apt/sources.list.d/debian.sources | $sudo tee "$list" >/dev/null
  else
    list=/etc/apt/sources.list.d/tobelin-orig.list
    sed -n "s/^deb /deb-src /p" /etc/apt/sources.list | sed "s/ ${VERSION_CODENAME}/ ${suite}/" |
      $sudo tee "$list" >/dev/null
  fi
  $sudo apt-get update -q >&2
  uris=$(cd "$dir" && apt-get source --print-uris -q "$package=$version" 2>/dev/null) || true
  $sudo rm -f "$list"
  $sudo apt-get update -q >/dev/null || true
  uri=$(echo "$uris" | grep -o "'[^']*\.orig\.tar\.[a-z]*'" | tr -d "'" | head -n 1)
  [[ -n $uri ]] || { echo "No original tarball of $package $version in $suite" >&2; return 1; }
  file=$dir/$(basename "$uri")
  /usr/lib/apt/apt-helper -o Acquire::Retries=5 download-file "$uri" "$file" "SHA256:$sha256" >&2
  echo "$file"
}
