#!/usr/bin/env bash
# Makes the thumbnail, the preview card and the search attributes of every sample design with
# the installed programs, and says where they are.
# usage: sample-previews.sh PREFIX OUTPUT-FOLDER SAMPLES-FOLDER
set -euo pipefail

prefix=$1
out=$2
samples=$3
bin="$prefix/bin"
mkdir -p "$out"
out=$(cd "$out" && pwd)

failed=0
shopt -s nullglob
files=("$samples"/*)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "No sample designs in $samples" >&2
  exit 1
fi
for file in "${files[@]}"; do
  [[ -f "$file" ]] || continue
  name=$(basename -- "$file")
  if "$bin/quillmarsh-thumbnailer" -s 256 -- "$file" "$out/$name.thumbnail.png" &&
     "$bin/quillmarsh-preview" -- "$file" "$out/$name.card.png" >/dev/null &&
     "$bin/quillmarsh-metadata" -- "$file" >"$out/$name.metadata.json"; then
    echo "$name: $out/$name.thumbnail.png, $out/$name.card.png, $out/$name.metadata.json"
  else
    failed=1
  fi
done

echo
echo "Programs installed in $bin; thumbnails, preview cards and metadata in $out"
echo "File managers find the thumbnailer through $prefix/share/thumbnailers and the design types"
echo "through $prefix/share/mime (add $prefix/share to XDG_DATA_DIRS)."
exit $failed
