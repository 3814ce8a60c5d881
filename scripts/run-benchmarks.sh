#!/usr/bin/env bash
# Runs every benchmark program in a build folder; extra arguments go to each program.
set -euo pipefail
build=${1:-build/release}
shift || true
found=0
for program in "$build"/bench/qm_bench_*; do
  [[ -x "$program" ]] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" "$@"
done
[[ $found -eq 1 ]] || echo "No benchmark programs in $build/bench yet."
