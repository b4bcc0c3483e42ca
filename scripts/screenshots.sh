#!/usr/bin/env bash
# Makes the README's screenshot of the main window again: builds Quarnel,
# creates a demo installation, reads its simulated scanners and starts
# quarnel on a virtual X display (Xvfb). Once the ERP documents are loaded
# the program saves a picture of its window on the page "Projektbuchungen"
# (test hook QUARNEL_SCREENSHOT) to docs/screenshots/main-window.png and
# ends.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# The virtual display and the image tools, only for this script.
missing=()
for p in xvfb xauth imagemagick; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target quarnelctl quarnel csp2sim

ctl=build-demo/bin/quarnelctl
demo_dir=$(mktemp -d /tmp/quarnel-screenshot.XXXXXX)
trap 'rm -rf "$demo_dir"' EXIT
"$ctl" demo "$demo_dir" >/dev/null
"$ctl" --dir "$demo_dir" read-scanners

shot="$PWD/docs/screenshots/main-window.png"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
QUARNEL_DIR="$demo_dir" QUARNEL_SCREENSHOT="$shot" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x900x24" build-demo/bin/quarnel
if [ ! -s "$shot" ]; then
  echo "no screenshot was written" >&2
  exit 1
fi
echo "Screenshot: $shot ($(identify -format '%wx%h' "$shot"))"
