#!/usr/bin/env bash
# The program links this system's ICU statically (libicuuc.a of libicu-dev)
# with ICU's stub data: it needs only case mapping and character
# properties, which libicuuc holds in its code, and no ICU package of a
# given version is then needed where it runs. The stub comes from Debian's
# source package of the same ICU version, with ICU's licence and Debian's
# copyright file for the notices; once, into a cache folder keyed by that
# version. Prints the folder on its last line:
#   stubdata/   ICU's stubdata.cpp and stubdata.h
#   licenses/   icu.LICENSE, icu.copyright
#   version     the upstream version (72.1)
#   bash scripts/deps/icu_stubdata.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

recipe=1   # bump when the folder's layout changes
# This machine's own ICU; a cross-build's is the same version (multiarch).
icu_package=libicu-dev:$(dpkg --print-architecture)
version=$(dpkg-query -W -f='${Version}' "$icu_package" 2>/dev/null) || {
  bash scripts/setup.sh --run >&2
  version=$(dpkg-query -W -f='${Version}' "$icu_package")
}
source scripts/deps/cache.sh
cache_folder icu-stubdata "$version-r$recipe"

command -v dpkg-source >/dev/null || bash scripts/setup.sh --package >&2
work=$(mktemp -d "${TMPDIR:-/tmp}/tobelin-icu.XXXXXX")
trap 'rm -rf "$work"' EXIT
source scripts/deps/debian_source.sh
fetch_debian_source "$work" "icu=$version" >&2
(cd "$work" && dpkg-source -x icu_*.dsc >&2)
root=$(echo "$work"/icu-*/)

rm -rf "$out"
mkdir -p "$out/stubdata" "$out/licenses"
cp "$root/source/stubdata/stubdata.cpp" "$root/source/stubdata/stubdata.h" "$out/stubdata/"
cp "$(find "$root" -maxdepth 2 -name LICENSE | sort | head -n 1)" "$out/licenses/icu.LICENSE"
cp "$root/debian/copyright" "$out/licenses/icu.copyright"
echo "${version%%-*}" > "$out/version"
cache_complete
