# Sourced by what runs apt on this machine: one apt at a time, as .ci/run
# makes the later checks' parts (scripts/checks/prepare.sh) beside the tests.
# apt itself fails, not waits, when another holds its lock.
#   apt_lock      waits until no other script of ours runs apt, then holds it
#   apt_unlock    lets the next one go
apt_lock() {
  exec {apt_lock_fd}>>"${TMPDIR:-/tmp}/tobelin-apt.lock"
  flock "$apt_lock_fd"
}
apt_unlock() {
  flock -u "$apt_lock_fd"
  exec {apt_lock_fd}>&-
}
