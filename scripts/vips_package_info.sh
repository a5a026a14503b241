# Sourced: what the libvips package folder (scripts/vips_deps.sh) says of
# itself, for the notices and the Debian copyright file.
# A value of its package.json, such as name or version.
vips_package_field() { sed -n "s/^  \"$2\": \"\\(.*\\)\",\$/\\1/p" "$1/package.json"; }
# Its licensing table's rows, "library|licence", links reduced to their text.
vips_licence_rows() {
  sed -n 's/^| \([a-z0-9-]*\) *| \(.*[^ ]\) *|$/\1|\2/p' "$1/README.md" |
    grep -v '^Library|' | sed 's/\[\([^]]*\)\]([^)]*)/\1/g'
}
# The versioned shared library of the Linux package.
vips_so_name() { basename "$(ls "$1"/lib/libvips-cpp.so.*)"; }
