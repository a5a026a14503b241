# Sourced after scripts/deps/cache.sh: the pinned sources of libjxl that
# jpegli (scripts/deps/jpegli.sh) and the picture metrics
# (bench/look_tools.sh) are built from: Debian 13's jpeg-xl and highway
# source packages, with libjpeg-turbo's for the libjpeg API headers, each
# checked against its hash.
#   jxl_sources_key                prints the versions, for a cache key
#   fetch_jxl_sources WORK WHAT    unpacks them into WORK/jpeg-xl,
#                                  WORK/highway and WORK/libjpeg-turbo;
#                                  WHAT names them in an error
suite=trixie
jxl_version=0.11.2-0.1~deb13u3
jxl_sha256=ab38928f7f6248e2a98cc184956021acb927b16a0dee71b4d260dc040a4320ea
hwy_version=1.2.0-2
hwy_sha256=7e0be78b8318e8bdbf6fa545d2ecb4c90f947df03f7aadc42c1967f019e63343
ljt_version=1:2.1.5-4
ljt_sha256=254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c

jxl_sources_key() {
  local key="jxl${jxl_version}-hwy${hwy_version}-ljt${ljt_version#*:}"
  echo "${key//\~/_}"
}

fetch_jxl_sources() {
  local work=$1 what=$2 i
  source scripts/deps/debian_source.sh
  local packages=(jpeg-xl highway libjpeg-turbo) tarballs
  mapfile -t tarballs < <(fetch_debian_orig "$work" "$suite" "jpeg-xl=$jxl_version=$jxl_sha256" \
    "highway=$hwy_version=$hwy_sha256" "libjpeg-turbo=$ljt_version=$ljt_sha256")
  [[ ${#tarballs[@]} -eq ${#packages[@]} ]] || { echo "The sources of $what could not be fetched" >&2; exit 1; }
  for i in "${!packages[@]}"; do
    mkdir "$work/${packages[$i]}"
    tar xf "${tarballs[$i]}" -C "$work/${packages[$i]}" --strip-components=1
  done
}
