#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds, from its seeds where it has some,
# so a target that stops at its first input (or never starts) fails CI.
# Usage: scripts/run-fuzz-smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: $0 BUILD_DIR [SECONDS]}"
seconds="${2:-5}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=()
for source in fuzz/*.cpp; do
  name="$(basename "$source" .cpp)"
  target="$build/fuzz/qm_fuzz_$name"
  if [[ ! -x "$target" ]]; then
    echo "fuzz smoke: $target is missing" >&2
    failed+=("$name")
    continue
  fi
  # A fresh corpus folder, so the run never writes into the seeds.
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "fuzz/seeds/$name" ]] && seeds=("fuzz/seeds/$name")
  # The preview target draws with Qt's fonts, whose engine caches (FreeType, HarfBuzz) live
  # as long as the process and read as leaks; its own allocations are checked by ASan anyway.
  leaks=()
  asan="${ASAN_OPTIONS:-}"
  if [[ "$name" == extension_entry ]]; then
    leaks=(-detect_leaks=0)
    asan="${asan:+$asan:}detect_leaks=0"
  fi
  echo "fuzz smoke: $name for ${seconds}s"
  if ! ASAN_OPTIONS="$asan" QT_QPA_PLATFORM=offscreen "$target" "$corpus" "${seeds[@]}" "${leaks[@]}" -max_total_time="$seconds" -timeout=30 \
      -rss_limit_mb=2560 -artifact_prefix="$scratch/" -print_final_stats=0 >"$scratch/$name.log" 2>&1; then
    tail -n 40 "$scratch/$name.log" >&2
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz smoke: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz smoke: every target ran ${seconds}s"
