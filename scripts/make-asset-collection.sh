#!/usr/bin/env bash
# Regenerates the engine's asset collection in Resources/AssetCollection from its open sources:
#   - the 36 motif icons and the Lucide licence from the npm package lucide-static (ISC);
#   - the six catalog fonts from the npm packages @fontsource/* (SIL Open Font License),
#     converted to .qmfont by Quillmarsh's own font conversion, with their licence texts;
#   - the card images (previews/*.png) of the 60 catalog entries and the six fonts, drawn from their
#     stitches.
#
# Needs npm, CMake and Ninja. The conversion runs in an optimised build of the production tests
# (default build/regen, configured here when missing; set QM_BUILD_DIR to use another): it sews
# each glyph to choose its ends, which takes under a minute optimised and about fifteen under the
# sanitizers, with the same files out. Usage: bash scripts/make-asset-collection.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QM_BUILD_DIR:-$root/build/regen}"
collection="$root/Resources/AssetCollection"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

icons=(heart star sun moon cloud flower-2 leaf clover snowflake music gift rainbow bird fish rabbit cat dog
       paw-print shell turtle cherry apple carrot coffee anchor sailboat mountain tent tree-pine sprout crown gem
       rocket plane bike scissors)
# stem in the collection : npm package name
fonts=(notosans:noto-sans notoserif:noto-serif oswald:oswald barlowsemicondensed:barlow-semi-condensed
       breeserif:bree-serif lora:lora)

mkdir -p "$collection/icons" "$collection/fonts" "$collection/licenses" "$collection/previews" "$work/sources"
cd "$work"

npm pack --silent lucide-static >/dev/null
tar xzf lucide-static-*.tgz
for icon in "${icons[@]}"; do
  cp "package/icons/$icon.svg" "$collection/icons/$icon.svg"
done
cp package/LICENSE "$collection/licenses/Lucide-LICENSE.txt"
rm -rf package

for pair in "${fonts[@]}"; do
  stem="${pair%%:*}"
  name="${pair#*:}"
  npm pack --silent "@fontsource/$name" >/dev/null
  tar xzf "fontsource-$name-"*.tgz
  cp "package/files/$name-latin-400-normal.woff" "$work/sources/$stem.woff"
  cp package/LICENSE "$collection/licenses/$stem-OFL.txt"
  rm -rf package
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=ON
fi
cmake --build "$build" --target qm_test_production
QM_FONT_SOURCES="$work/sources" QM_ASSET_COLLECTION_OUT="$collection" QUILLMARSH_RESOURCE_DIR="$root/Resources" \
  "$build/tests/qm_test_production" --gtest_filter='AssetCollectionRegeneration.*' --gtest_also_run_disabled_tests
# The test helper writes plain PNGs; store them compressed.
/usr/bin/python3 - "$collection/previews" <<'PY'
import glob, sys
import skimage.io as io
for name in glob.glob(sys.argv[1] + "/*.png"):
    io.imsave(name, io.imread(name), check_contrast=False)
PY
echo "Asset collection written to $collection"
