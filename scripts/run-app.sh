#!/usr/bin/env bash
# `make run`: builds only the application and the design-file programs it installs beside it
# (no tests, no benchmarks), installs them into build/prefix and starts Quillmarsh on a library
# folder, in a profile of its own under build/profile so the user's own settings and library are
# untouched. Without a display it runs on a virtual one, saves screenshots into
# build/screenshots and exits.
# The library is SAMPLES-DIR when one is given; otherwise build/library, a copy of the project's
# own designs that the build writes (build/run/designs), with the machine files of other programs
# from ../shared/samples in a subfolder where that folder is beside the checkout.
# usage: scripts/run-app.sh SOURCE-DIR [SAMPLES-DIR] [JOBS]
set -euo pipefail

root=$(cd "$1" && pwd)
samples=${2:-}
jobs=${3:-$(nproc)}
build="$root/build/run"
prefix="$root/build/prefix"
profile="$root/build/profile"
shots="$root/build/screenshots"
log="$root/build/run.log"
mkdir -p "$root/build"

if [[ -n "$samples" ]]; then
  if [[ ! -d "$samples" ]]; then
    echo "No folder at $samples; leave SAMPLES out to use the project's own designs." >&2
    exit 1
  fi
  samples=$(cd "$samples" && pwd)
fi

bash "$root/scripts/build-app.sh" "$root" "$jobs"
if [[ -z "$samples" ]]; then
  # A fresh copy each run: the program may rename, tag or trash what its library shows.
  samples="$root/build/library"
  rm -rf "$samples"
  mkdir -p "$samples"
  cp "$build/designs/"* "$samples/"
  shared="$root/../shared/samples/machine-files"
  if [[ -d "$shared" ]]; then
    mkdir -p "$samples/Other programs"
    cp "$shared/"* "$samples/Other programs/"
  fi
fi
if ! cmake --install "$build" --prefix "$prefix" >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "Installing into $prefix failed; the whole log is in $log." >&2
  exit 1
fi

mkdir -p "$profile/config" "$profile/data" "$profile/cache"
run_env=(
  env XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache"
  XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  QUILLMARSH_LIBRARY_ROOT="$samples"
  QT_LOGGING_RULES="*.debug=false;qt.*=false" PATH="$prefix/bin:$PATH"
)

echo "Installed into $prefix; settings and data of this run live in $profile."
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "Starting Quillmarsh with the designs in $samples. Quit with Ctrl+Q."
  exec "${run_env[@]}" "$prefix/bin/quillmarsh" 2>>"$root/build/quillmarsh.log"
fi

# No display: a virtual one, on which an automation script shows the library, opens one design
# and works its canvas; each of its marks is a screenshot, so the pictures show what it drove.
# A native document where there is one, else a machine file.
mapfile -t designs < <(find "$samples" -type f -iname '*.qmdesign' | sort
                       find "$samples" -type f \( -iname '*.dst' -o -iname '*.pes' \) | sort)
design=${designs[0]:-}
rm -rf "$shots"
# The script and its output folder live in a temporary folder: automation refuses folders such as
# ~/Documents, where a checkout may be.
automation=$(mktemp -d /tmp/quillmarsh-run-XXXXXX)
trap 'rm -rf "$automation"' EXIT
script="$automation/screenshots.json"
cat >"$script" <<JSON
{
  "onFailure": "continue",
  "steps": [
    {"do": "waitForLibrary", "seconds": 30},
    {"do": "setWindowFrame", "frame": [0, 0, 1440, 900]},
    {"do": "wait", "seconds": 2},
    {"do": "mark", "label": "library"},
    {"do": "openDesign", "name": "$(basename "${design:-none}")"},
    {"do": "zoomToFit"},
    {"do": "setOverlay", "name": "checks", "on": true},
    {"do": "seek", "value": 0.6},
    {"do": "wait", "seconds": 1},
    {"do": "mark", "label": "design"},
    {"do": "setTilt", "value": 40, "seconds": 1},
    {"do": "mark", "label": "design-tilted"},
    {"do": "showExport", "format": "dst"},
    {"do": "wait", "seconds": 2},
    {"do": "mark", "label": "export-sheet"},
    {"do": "quit"}
  ]
}
JSON
echo "No display here: running an automation script on a virtual one and taking screenshots…"
if ! "${run_env[@]}" QUILLMARSH_SCREENSHOT_DIR="$shots" QUILLMARSH_AUTOMATION_SCRIPT="$script" \
     QUILLMARSH_AUTOMATION_OUTPUT="$automation" timeout 300 \
     xvfb-run -a -s "-screen 0 1920x1080x24" "$prefix/bin/quillmarsh" \
     >"$root/build/quillmarsh.log" 2>&1 || ! compgen -G "$shots/*.png" >/dev/null; then
  cp "$automation/automation-log.jsonl" "$root/build/automation-log.jsonl" 2>/dev/null || true
  tail -n 20 "$root/build/quillmarsh.log" >&2
  echo "Quillmarsh did not finish its screenshots; its output is in build/quillmarsh.log." >&2
  exit 1
fi
cp "$automation/automation-log.jsonl" "$root/build/automation-log.jsonl"
echo "Screenshots of what an automation script drove (its log is build/automation-log.jsonl):"
for shot in "$shots"/*.png; do echo "  $shot"; done
echo "On a desktop, run \`make run\` again to use Quillmarsh, or start $prefix/bin/quillmarsh FILE…"
