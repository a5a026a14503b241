# Sourced by the scripts that fetch or build a dependency once into a
# folder of the cache, named by what it holds and keyed by its versions. A
# folder counts only once it is marked complete, so that a run cut short
# starts it again from nothing.
#   cache_root                   prints the cache's own folder
#   cache_folder NAME KEY        sets out to the folder for NAME at KEY; when
#                                it is complete, prints it and ends the script
#   cache_complete               marks out complete and prints it
cache_root() {
  echo "${TOBELIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tobelin}"
}

cache_folder() {
  local key=$2
  out="$(cache_root)/$1-${key//+/_}"
  if [[ -f "$out/complete" ]]; then
    echo "$out"
    exit 0
  fi
}

cache_complete() {
  touch "$out/complete"
  echo "$out"
}
