#!/usr/bin/env bash
# Quarnel's main job on a built-in demo installation: builds the program and
# creates a demo installation (ERP data, three simulated scanners holding a
# working week of scans).
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) it reads the scanners and
# opens the main window on the installation. Without one, or with
# --headless, it reads the scanners, shows the current bookings and writes
# the export file for the ERP on the console.
set -euo pipefail
cd "$(dirname "$0")/.."

headless=0
demo_args=()
for arg in "$@"; do
  case "$arg" in
    --headless) headless=1 ;;
    --force) demo_args+=(--force) ;;
    *) echo "usage: $0 [--headless] [--force]" >&2; exit 2 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
fi

./scripts/install-deps.sh

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target quarnelctl quarnel quarnel-demo csp2sim

ctl=build-demo/bin/quarnelctl
# QUARNEL_DEMO_DIR must name a new or empty folder (--force: any folder).
demo_dir=${QUARNEL_DEMO_DIR:-$(mktemp -d /tmp/quarnel-demo.XXXXXX)}

echo "== Demo installation in $demo_dir"
# The tools never take these variables from the installation folder: the
# script exports what quarnel-demo prints (the simulator's library, its
# scanners and their registry).
demo_env=$(build-demo/bin/quarnel-demo "$demo_dir" "${demo_args[@]}")
eval "$demo_env"
echo "$demo_env"
echo
echo "== Reading the scanners"
"$ctl" --dir "$demo_dir" read-scanners
echo

if [ "$headless" -eq 0 ]; then
  echo "== Main window"
  # The simulated scanners for the window's own read-out.
  while IFS='=' read -r name value; do
    [ -n "$name" ] && export "$name=$value"
  done <"$demo_dir/demo.env"
  QUARNEL_DIR="$demo_dir" exec build-demo/bin/quarnel
fi

echo "== Current bookings"
"$ctl" --dir "$demo_dir" list bookings
echo
echo "== Export for the ERP: $demo_dir/export.csv"
lines=$("$ctl" --dir "$demo_dir" export "$demo_dir/export.csv")
echo "$lines lines written:"
cat "$demo_dir/export.csv"
echo
echo "== Check of the installation"
"$ctl" --dir "$demo_dir" check
