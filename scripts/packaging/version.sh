# Sourced: project_version prints Tobelin's version, which the top
# CMakeLists.txt names, for the downloads' file names.
project_version() {
  sed -n 's/^project(tobelin VERSION \([0-9.]*\).*/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt"
}
