#!/usr/bin/env bash
# Installs the Debian packages Quarnel needs to build, test and run its demo
# (poppler-utils: the tests read the text of the PDF reports with pdftotext);
# with --package also those that build and check the Debian package.
# Does nothing when they are all present; runs apt-get update first only
# when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libshp-dev libsimpleini-dev zlib1g-dev
  libgtest-dev libgmock-dev
  clang-format
  # the kill tests kill quarnelctl at every rename through its fault injection
  strace
  poppler-utils
)
if [ "${1:-}" = "--package" ]; then
  packages=(
    build-essential debhelper dpkg-dev fakeroot lintian
    cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
    libshp-dev libsimpleini-dev zlib1g-dev
    librsvg2-bin desktop-file-utils appstream man-db
  )
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--package]" >&2
  exit 2
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
