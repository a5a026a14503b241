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
