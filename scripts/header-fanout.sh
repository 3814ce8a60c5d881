#!/usr/bin/env bash
# Counts the application's objects that a change of a header recompiles, from the dependencies
# Ninja recorded in a built tree (`ninja -t deps`), so the tree must have been built once.
# An object of a unity build joins several sources: the count of sources says how much of the
# application those objects compile. The App test programs' objects are counted on a line of
# their own. With several headers, the last line counts the objects that depend on any of them.
# usage: scripts/header-fanout.sh HEADER... [BUILD_DIR]   (headers relative to the repository
#        root, e.g. App/Editor/DesignEditorModel.h; BUILD_DIR defaults to build/dev)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
headers=()
build="$root/build/dev"
for arg in "$@"; do
  if [[ -d "$arg" ]]; then
    build=$arg
  else
    headers+=("${arg#./}")
  fi
done
if ((${#headers[@]} == 0)); then
  echo "usage: $0 HEADER... [BUILD_DIR]" >&2
  exit 2
fi
for header in "${headers[@]}"; do
  [[ -f "$root/$header" ]] || { echo "no such header: $header" >&2; exit 2; }
done
[[ -f "$build/build.ninja" ]] || { echo "no configured tree at $build" >&2; exit 2; }

deps=$(mktemp)
trap 'rm -f "$deps"' EXIT
ninja -C "$build" -t deps >"$deps"
if ! grep -q '^App/CMakeFiles/.*\.o: #deps' "$deps"; then
  echo "$build has no recorded dependencies of the application's objects: build it first" >&2
  exit 2
fi

# One line per header (and one for all of them): objects and sources of the application, and
# objects of the App test programs, that depend on it; a precompiled header that does is named.
# Ninja records paths as the compiler saw them: absolute, or relative to the build folder.
up=$(realpath --relative-to="$build" "$root")/
awk -v root="$root/" -v up="$up" -v list="$(printf '%s\n' "${headers[@]}")" '
  BEGIN {
    n = split(list, wanted, "\n")
    for (i = 1; i <= n; i++) if (wanted[i] != "") { names[++count] = wanted[i] }
    if (count > 1) names[++count] = "(any of them)"
  }
  function finish(   i, any, s) {
    if (object == "") return
    kind = object ~ /^App\/CMakeFiles\// ? "app" : object ~ /^tests\/CMakeFiles\/qm_test_app_/ ? "test" : ""
    if (kind != "") {
      total[kind]++
      if (kind == "app") totalSources += sourceCount
      any = 0
      for (i = 1; i <= count; i++) {
        if (names[i] == "(any of them)") { hit = any } else { hit = (names[i] in seen); any = any || hit }
        if (!hit) continue
        found[i, kind]++
        if (kind == "app") foundSources[i] += sourceCount
        if (object ~ /\.(gch|pch)$/) pch[i] = pch[i] " " object
      }
    }
    object = ""; sourceCount = 0; delete seen
  }
  /^[^ ].*: #deps/ { finish(); object = $1; sub(/:$/, "", object); next }
  /^    / {
    path = $1
    if (index(path, root) == 1) path = substr(path, length(root) + 1)
    else if (index(path, up) == 1) path = substr(path, length(up) + 1)
    else if (path !~ /^\//) path = "build:" path
    if (path ~ /^App\/.*\.cpp$/) sourceCount++
    for (i = 1; i <= count; i++) if (path == names[i]) seen[names[i]] = 1
    next
  }
  END {
    finish()
    printf "%-44s %12s %12s %12s\n", "header", "app objects", "app sources", "test objects"
    for (i = 1; i <= count; i++) {
      printf "%-44s %5d / %-4d %5d / %-4d %5d / %-4d\n", names[i], found[i, "app"], total["app"],
             foundSources[i], totalSources, found[i, "test"], total["test"]
      if (pch[i] != "") printf "  precompiled header depends on it:%s\n", pch[i]
    }
  }' "$deps"
