#!/usr/bin/env bash
# Measures a cold build as a new machine runs it: clones the committed HEAD (or REV) into a
# temporary folder, configures and builds it as `make test` does (the sanitized tree) with no
# compiler cache, and prints the wall time, the CPU seconds (user + system) and the size of the
# build folder. Nothing of an earlier build is reused; the clone is deleted afterwards.
#
# usage: scripts/measure-build.sh [--cores LIST] [--jobs N] [--fuzz] [--keep] [--target T]... [REV]
#   --cores 0,1   run the build pinned to these cores (taskset -c), as on a 2-core machine
#   --jobs N      parallel compiles (default: the number of pinned cores, else nproc)
#   --fuzz        also build every fuzz target as CI's fuzz check does (clang, build/fuzzcheck)
#   --tests       also run the tests as `make test` does (and, with --fuzz, the fuzz smoke run),
#                 so the figures are those of a whole cold CI run; each phase is timed apart
#   --target T    build only T (repeatable), e.g. to compare a change on one layer cheaply
#   --keep        keep the clone and its build folders (the path is printed)
#   REV           what to measure (default HEAD of the repository this script is in)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cores=""
jobs=""
fuzz=0
tests=0
keep=0
targets=()
rev=HEAD
while [[ $# -gt 0 ]]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --fuzz) fuzz=1; shift ;;
    --tests) tests=1; shift ;;
    --keep) keep=1; shift ;;
    --target) targets+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,/^set /{/^#/p}' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    *) rev=$1; shift ;;
  esac
done

commit=$(git -C "$root" rev-parse --verify "$rev^{commit}")
if [[ -z "$jobs" ]]; then
  if [[ -n "$cores" ]]; then
    jobs=$(taskset -c "$cores" nproc)
  else
    jobs=$(nproc)
  fi
fi
pin=()
[[ -z "$cores" ]] || pin=(taskset -c "$cores")

work=$(mktemp -d "${TMPDIR:-/tmp}/qm-measure.XXXXXX")
# The clone sits beside this repository, as CI's clone does, so that the tests about the real
# files of other programs find them at ../shared/samples where they are (the others need none).
src=$(mktemp -d "$(dirname "$root")/qm-measure-src.XXXXXX")
cleanup() {
  if [[ $keep == 1 ]]; then
    echo "Kept $work and $src"
  else
    rm -rf "$work" "$src"
  fi
}
trap cleanup EXIT

rmdir "$src"
git clone -q --no-checkout "$root" "$src"
git -C "$src" checkout -q --detach "$commit"
log="$work/build.log"
echo "Measuring $(git -C "$src" log -1 --format='%h %s' | cut -c1-72)"
echo "Cold build in $src with $jobs jobs${cores:+ on cores $cores}, no compiler cache; log: $log"

# No compiler cache, and no cap on parallel compiles other than --jobs.
export CCACHE_DISABLE=1
unset QM_COMPILE_JOBS || true

# The phases of a CI run, each a function timed on its own.
build_tests() {
  set -e
  cmake -S "$src" -B "$src/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
        -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" -DQM_SANITIZE=ON
  # shellcheck disable=SC2086
  cmake --build "$src/build/asan" -j "$jobs" ${QM_MEASURE_TARGETS:+--target $QM_MEASURE_TARGETS}
}
run_tests() {
  set -e
  cd "$src/build/asan"
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
  ctest -j "$jobs" --output-on-failure --timeout 600 -LE '^display$'
  xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb ctest --output-on-failure --timeout 600 -L '^display$'
}
build_fuzz() {
  set -e
  CC=clang CXX=clang++ cmake -S "$src" -B "$src/build/fuzzcheck" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" -DQM_BUILD_FUZZ=ON -DQM_BUILD_TESTS=OFF
  cmake --build "$src/build/fuzzcheck" -j "$jobs" --target qm_fuzz
}
run_fuzz() {
  set -e
  cd "$src"
  bash scripts/run-fuzz-smoke.sh build/fuzzcheck 5
}
phases=(build_tests)
[[ $tests == 1 ]] && phases+=(run_tests)
[[ $fuzz == 1 ]] && phases+=(build_fuzz)
[[ $fuzz == 1 && $tests == 1 ]] && phases+=(run_fuzz)

# /usr/bin/time counts the CPU time of every process the phase waited for.
export -f build_tests run_tests build_fuzz run_fuzz
export src jobs
export QM_MEASURE_TARGETS="${targets[*]}"
times="$work/times"
: >"$times"
for phase in "${phases[@]}"; do
  status=0
  "${pin[@]}" /usr/bin/time -a -o "$times" -f "$phase %e %U %S" bash -c "$phase" >>"$log" 2>&1 || status=$?
  if [[ $status != 0 ]]; then
    tail -n 30 "$log" >&2
    echo "The phase $phase failed (exit $status); the log is in $log." >&2
    keep=1
    exit 1
  fi
done

grep -v '^Command' "$times" | awk '{printf "%-12s %5.0f s wall, %6.0f CPU s\n", $1, $2, $3 + $4}'
read -r wall user sys < <(grep -v '^Command' "$times" | awk '{w += $2; u += $3; s += $4} END {print w, u, s}')
size=$(du -sb "$src/build" | cut -f1)
pch=$(find "$src/build" -name '*.gch' -printf '%s\n' | awk '{s+=$1} END {print s+0}')
awk -v wall="$wall" -v user="$user" -v sys="$sys" -v size="$size" -v pch="$pch" -v jobs="$jobs" 'BEGIN {
  cpu = user + sys
  printf "wall time      %d min %02d s (%.0f s, %d jobs)\n", wall / 60, wall % 60, wall, jobs
  printf "CPU seconds    %.0f (user %.0f, system %.0f)\n", cpu, user, sys
  printf "on 2 cores     at least %d min %02d s (CPU seconds / 2)\n", cpu / 2 / 60, (cpu / 2) % 60
  printf "build folder   %.1f GB (precompiled headers %.1f GB)\n", size / 1e9, pch / 1e9
}'
