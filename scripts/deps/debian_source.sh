# Sourced after scripts/deps/cache.sh: fetching Debian's source packages
# through apt with a deb-src entry and index lists of our own in the cache,
# made from the system's own entries (deb822 .sources or one-line
# sources.list). The system's apt is left as it is; the indexes are fetched
# once and then only asked for changes, and a file fetched once is taken
# from the cache afterwards (Debian never reuses a file's name for other
# bytes, and each is checked against its hash all the same).

# source_apt SUITE APT-GET-ARGUMENT...: apt-get with that entry alone, for
# the release SUITE (its updates and security suites too) instead of this
# system's own when SUITE is given, its lists brought up to date first.
source_apt() {
  local suite=$1 state codename
  shift
  . /etc/os-release
  # The lists of each system apart: another release's apt may write them
  # differently.
  state="$(cache_root)/apt-sources/$VERSION_CODENAME-${suite:-$VERSION_CODENAME}"
  mkdir -p "$state/sources.list.d" "$state/lists/partial" "$state/cache/archives/partial"
  codename=${suite:+s/${VERSION_CODENAME}/${suite}/g}
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -e 's/^Types: deb$/Types: deb-src/' -e "/^Suites:/${codename:-b}" \
      /etc/apt/sources.list.d/debian.sources >"$state/sources.list.d/tobelin-src.sources"
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | sed "${codename:-b}" \
      >"$state/sources.list.d/tobelin-src.list"
  fi
  # As root: apt's own download user cannot look names up in a system made
  # with debootstrap inside a sandbox.
  local options=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/sources.list.d"
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
    -o Acquire::Retries=5 -o APT::Sandbox::User=root)
  apt-get "${options[@]}" update >&2
  apt-get "${options[@]}" "$@"
}

# The cache's copy of each file fetched, by its name.
source_files() {
  echo "$(cache_root)/debian-sources"
}

# fetch_debian_source DIR PACKAGE=VERSION... puts this release's source
# packages into DIR.
fetch_debian_source() {
  local dir=$1 name files names
  shift
  files=$(source_files)
  mkdir -p "$files"
  mapfile -t names < <(source_apt "" source --print-uris "$@" | sed -n "s/^'[^']*' \([^ ]*\) .*/\1/p")
  [[ ${#names[@]} -gt 0 ]] || { echo "No source package for $*" >&2; return 1; }
  # apt fetches only what DIR lacks, or holds with other bytes.
  for name in "${names[@]}"; do
    if [[ -f $files/$name ]]; then cp "$files/$name" "$dir/"; fi
  done
  (cd "$dir" && source_apt "" source --download-only "$@" >&2)
  for name in "${names[@]}"; do
    if [[ ! -f $files/$name ]]; then
      cp "$dir/$name" "$files/$name.part"
      mv -f "$files/$name.part" "$files/$name"
    fi
  done
}

# fetch_debian_orig DIR SUITE PACKAGE=VERSION=SHA256... puts the original
# tarball of each source package of another release's SUITE into DIR,
# checked against its SHA-256; prints each tarball's path, in order. The
# tarballs alone: an upload's newest Debian files may not have reached
# every mirror yet, while its tarball has.
fetch_debian_orig() {
  local dir=$1 suite=$2 pinned uris uri name files
  shift 2
  files=$(source_files)
  mkdir -p "$files"
  local packages=()
  for pinned in "$@"; do packages+=("${pinned%=*}"); done
  uris=$(source_apt "$suite" source --print-uris "${packages[@]}" 2>/dev/null) || true
  for pinned in "$@"; do
    local package=${pinned%%=*}
    uri=$(echo "$uris" | grep -o "'[^']*/${package}_[^']*\.orig\.tar\.[a-z]*'" | tr -d "'" | head -n 1)
    [[ -n $uri ]] || { echo "No original tarball of ${pinned%=*} in $suite" >&2; return 1; }
    name=$(basename "$uri")
    if ! echo "${pinned##*=}  $files/$name" | sha256sum --check --status 2>/dev/null; then
      /usr/lib/apt/apt-helper -o Acquire::Retries=5 download-file "$uri" "$files/$name.part" \
        "SHA256:${pinned##*=}" >&2
      mv -f "$files/$name.part" "$files/$name"
    fi
    cp "$files/$name" "$dir/$name"
    echo "$dir/$name"
  done
}
