# Sourced by bench/every_core.sh and bench/every_core_wine.sh: their jobs,
# and how their samples are read. Each sample is a line
# "CPUS JOB TOOL VALUE...".

# name | inputs | width | quality | keep or webp | the peer's save suffix
declare -A jobs=(
  [small]="1000 small photos → 800, q90|photos1200|800|90|keep|.jpg[Q=90]"
  [photos]="Photographs → 800, q90|photos|800|90|keep|.jpg[Q=90]"
  [webp]="Photographs → 800, WebP q90|photos|800|90|webp|.webp[Q=90]"
)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# The values in column FIELD of the samples in FILE of one tool on one job.
#   samples_of FILE CPUS JOB TOOL FIELD
samples_of() {
  awk -v c="$2" -v j="$3" -v t="$4" -v f="$5" '$1 == c && $2 == j && $3 == t {print $f}' "$1"
}

# Every chosen job through every tool in `tools`, on CPUs 0..CPUS-1, each
# by the caller's run_one, into the samples in FILE.
#   run_round FILE CPUS
run_round() {
  local job tool inputs width quality format suffix
  for job in ${EVERY_CORE_JOBS:-small photos webp}; do
    IFS='|' read -r _ inputs width quality format suffix <<<"${jobs[$job]}"
    for tool in "${tools[@]}"; do
      echo "$2 $job $tool $(run_one "$tool" "$2" "$inputs" "$width" "$quality" "$format" "$suffix")" >> "$1"
    done
  done
}
