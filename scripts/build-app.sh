#!/usr/bin/env bash
# Builds the application and the design-file programs (optimised, no tests, no benchmarks) in
# build/run, the one build that `make run`, `make install` and `make sample-previews` share.
# The compiler's output goes to build/run.log; the terminal shows the step count as it goes.
# usage: scripts/build-app.sh SOURCE-DIR [JOBS]
set -euo pipefail

root=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
build="$root/build/run"
log="$root/build/run.log"
mkdir -p "$root/build"

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
if [[ ! -f "$build/build.ninja" ]]; then
  echo "Building Quillmarsh; the first build takes several minutes (a few seconds later on)."
else
  echo "Building Quillmarsh…"
fi
echo "The compiler's output goes to $log."
: >"$log"

# Ninja's "[done/total]" lines become one progress line on a terminal, a line per tenth otherwise.
progress() {
  local tty=0
  [[ -t 1 ]] && tty=1
  awk -v tty="$tty" '
    /^\[[0-9]+\/[0-9]+\]/ {
      split(substr($1, 2, length($1) - 2), n, "/")
      percent = int(100 * n[1] / n[2])
      if (tty) {
        printf "\r  step %d of %d (%d%%)", n[1], n[2], percent
        shown = 1
      } else if (percent >= next_percent) {
        printf "  step %d of %d (%d%%)\n", n[1], n[2], percent
        next_percent = percent - percent % 10 + 10
      }
      fflush()
    }
    END { if (shown) printf "\n" }'
}

status=0
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF \
      -DQM_BUILD_BENCH=OFF -DQM_BUILD_FUZZ=OFF >>"$log" 2>&1 || status=$?
if [[ $status == 0 ]]; then
  cmake --build "$build" -j "$jobs" 2>&1 | tee -a "$log" | progress
  status=${PIPESTATUS[0]}
fi
if [[ $status != 0 ]]; then
  grep -E -m 20 'error|Error' "$log" >&2 || tail -n 30 "$log" >&2
  echo "The build failed; the whole log is in $log." >&2
  exit 1
fi
