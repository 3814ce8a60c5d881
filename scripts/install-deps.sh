#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the benchmarks need.
# Does nothing when they are all present. Pass --fuzz to add the clang toolchain for fuzzers,
# --tools for the optional test-data generators (shapely, olefile, rsvg-convert).
set -euo pipefail

packages=(
  cmake g++ ninja-build ccache mold pkg-config make git
  libpolyclipping-dev nlohmann-json3-dev libicu-dev uuid-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libzip-dev libssl-dev
  unzip zip python3
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-image-formats-plugins libheif-dev libjpeg-dev libexpat1-dev
  libqt6opengl6-dev qt6-pdf-dev libqpdf-dev libsqlite3-dev libsqlitecpp-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev
  xvfb xauth libgl1-mesa-dri poppler-utils sqlite3 locales shared-mime-info xdg-utils desktop-file-utils
  fonts-dejavu-core
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --tools) packages+=(python3-shapely python3-olefile librsvg2-bin python3-ezdxf python3-skimage) ;;
    *) echo "usage: $0 [--fuzz] [--tools]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run number texts under a comma locale (the application sets the user's locale).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale de_DE.UTF-8"
  "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
