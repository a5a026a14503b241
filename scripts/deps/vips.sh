#!/usr/bin/env bash
# Fetches the one libvips that Tobelin uses on every platform: the npm
# registry's prebuilt packages, pinned by version and integrity hash, their
# install scripts never run. Once, into a cache folder keyed by the version.
# Prints the folder on its last line:
#   include/   the headers (libvips, its C++ API, glib with this build's glibconfig.h)
#   lib/       linux, linux-arm64: libvips-cpp.so.<vips>; windows: the import library
#   bin/       windows: the DLLs
#   cplusplus/ windows: the C++ API's sources, compiled into the image library
#   versions.json, README.md, package.json: what is inside, under which
#              licences, and the package's own name and version
#   bash scripts/deps/vips.sh linux|linux-arm64|windows
#   bash scripts/deps/vips.sh --newer   lists the registry's releases newer
#                                       than the pin, each with its libvips
#
# To move the pin: set the package version and the four integrities below
# (npm view @img/sharp-libvips-<platform>@<version> dist.integrity), and
# vips_so to the file name in the Linux packages' lib/. The platforms move
# together: every one of them runs the same libvips.
set -euo pipefail
cd "$(dirname "$0")/../.."

vips_package=1.3.3
vips_so=libvips-cpp.so.8.18.6
declare -A integrity=(
  [linux-x64]='sha512-4vKmvAst9nrowcqquKFAyZJUDolUaIp8uRiN0mWFguJ1IplC9/pitXtlnnlU4aa/eJw3J7i67V+pwUL+wZGdsA=='
  [linux-arm64]='sha512-0DaL0A6Xu6sQSQFwe4iVCrKWU2cCTItnRsYsCdxAMm9NF6twAA9BKnoqy4hqz4+azQ0JHuA26qiUKsf1XJ/v5A=='
  [win32-x64]='sha512-+fifUVFjUSDG0J9GU4oGHVy2XkzPQr4ho0IyWGqn9UVwi087zMjiq8vknVjg09cybjgrVWsFsajUJCe4Wmf0hA=='
  [dev]='sha512-syHhSsbBWUnxSew+Cj2455Dwlp4FbaT+POspRb8KEfqRitbfzDU+Dc08tKDXjhqQNGriQeOq0MNifFydHj8XCA=='
)
recipe=2   # bump when the folder's layout changes

# Asks the registry for stable releases newer than the pin, for each of the
# four packages, each with the integrity to pin and the libvips it carries.
list_newer() {
  local name versions newer
  for name in linux-x64 linux-arm64 win32-x64 dev; do
    versions=$(npm view "@img/sharp-libvips-$name" versions --json)
    newer=$(node -e '
      const pin = process.argv[1].split(".").map(Number);
      const later = JSON.parse(process.argv[2]).filter(v => /^\d+\.\d+\.\d+$/.test(v)).filter(v => {
        const p = v.split(".").map(Number);
        for (let i = 0; i < 3; ++i) if (p[i] !== pin[i]) return p[i] > pin[i];
        return false;
      });
      console.log(later.join(" "));' "$vips_package" "$versions")
    echo "@img/sharp-libvips-$name (pinned $vips_package): ${newer:-none newer}"
    for version in $newer; do
      npm view "@img/sharp-libvips-$name@$version" --json | node -e '
        const p = JSON.parse(require("fs").readFileSync(0, "utf8"));
        const so = ((p.exports || {})["./binary"] || "").split("/").pop();
        console.log("  " + p.version + (so ? " (" + so + ")" : "") + ": " + p.dist.integrity);'
    done
  done
}

case "${1:-}" in
  --newer) list_newer; exit 0 ;;
  linux) package=linux-x64 ;;
  linux-arm64) package=linux-arm64 ;;
  windows) package=win32-x64 ;;
  *) echo "usage: $0 linux|linux-arm64|windows|--newer" >&2; exit 2 ;;
esac

source scripts/deps/cache.sh
cache_folder vips "$vips_package-$package-r$recipe"

{ command -v npm && command -v openssl; } >/dev/null || bash scripts/setup.sh --run >&2
work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-vips.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out/include" "$out/lib"

(cd "$work" && npm pack -q --ignore-scripts "@img/sharp-libvips-$package@$vips_package" \
  "@img/sharp-libvips-dev@$vips_package" >&2)
unpack() {  # package name, folder
  local file="$work/img-sharp-libvips-$1-$vips_package.tgz" actual
  actual="sha512-$(openssl dgst -sha512 -binary "$file" | base64 -w0)"
  [[ "$actual" == "${integrity[$1]}" ]] || { echo "integrity mismatch for $file: $actual" >&2; exit 1; }
  mkdir -p "$2"
  tar xzf "$file" -C "$2"
}
unpack "$package" "$work/p"
unpack dev "$work/d"

cp -r "$work"/d/package/include/. "$out/include/"
cp -r "$work"/p/package/lib/glib-2.0/include/. "$out/include/glib-2.0/"
cp "$work/p/package/versions.json" "$work/p/package/README.md" "$work/p/package/package.json" "$out/"
if [[ $package == linux-* ]]; then
  cp "$work/p/package/lib/$vips_so" "$out/lib/"
else
  mkdir -p "$out/bin"
  cp "$work"/p/package/lib/*.dll "$out/bin/"
  cp -r "$work/d/package/cplusplus" "$out/cplusplus"
  command -v gendef >/dev/null || bash scripts/setup.sh --windows >&2
  (cd "$out/lib" && gendef - ../bin/libvips-42.dll > libvips-42.def 2>/dev/null \
    && x86_64-w64-mingw32-dlltool -d libvips-42.def -D libvips-42.dll -l libvips-42.dll.a)
fi

cache_complete
