# Sourced: what the libvips package folder (scripts/deps/vips.sh) says of
# itself, for the notices and the Debian copyright file.
# A value of its package.json, such as name or version.
vips_package_field() { sed -n "s/^  \"$2\": \"\\(.*\\)\",\$/\\1/p" "$1/package.json"; }
# A library's version in its versions.json: under the library's own name,
# without "lib", or under the short name the file gives it.
declare -A vips_version_key=([libultrahdr]=uhdr)
vips_library_version() {
  local key v
  for key in "$2" "${2#lib}" ${vips_version_key[$2]:-}; do
    v=$(sed -n "s/^ *\"$key\": \"\\(.*\\)\",\\?\$/\\1/p" "$1/versions.json")
    [[ -n $v ]] && { echo "$v"; return; }
  done
  [[ $2 == libnsgif ]] && echo "(in libvips)" || echo "(not given)"
}
# Its licensing table's rows, "library|licence", links reduced to their text.
vips_licence_rows() {
  sed -n 's/^| \([a-z0-9-]*\) *| \(.*[^ ]\) *|$/\1|\2/p' "$1/README.md" |
    grep -v '^Library|' | sed 's/\[\([^]]*\)\]([^)]*)/\1/g'
}
# The versioned shared library of the Linux package.
vips_so_name() { basename "$(ls "$1"/lib/libvips-cpp.so.*)"; }
