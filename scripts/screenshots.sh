#!/usr/bin/env bash
# Makes the README's screenshots again: builds Quarnel, creates a demo
# installation with breaks, core time and rounding switched on, reads its
# simulated scanners and starts quarnel-screenshots (the program with its
# picture hooks) on a virtual X display (Xvfb) once per picture (hooks
# QUARNEL_SCREENSHOT, QUARNEL_SCREENSHOT_PAGE, QUARNEL_SCREENSHOT_EDIT,
# QUARNEL_SCREENSHOT_PREVIEW, QUARNEL_SCREENSHOT_REPORTS):
#   docs/screenshots/main-window.png     "Projektbuchungen", the open booking
#                                        given its end by hand
#   docs/screenshots/break-times.png     "Pausenzeiten"
#   docs/screenshots/export-preview.png  the export preview
#   docs/screenshots/reports-window.png  the window "Auswertungen" on the
#                                        demo's month
#   docs/screenshots/time-record.png     the first page of the time record
#                                        (quarnelctl report times --format
#                                        pdf, rendered by pdftoppm)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# The virtual display and the image tools, only for this script.
missing=()
for p in xvfb xauth imagemagick poppler-utils; do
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

# QUARNEL_BUILD_DIR names an existing build to use instead of build-demo.
build_dir=${QUARNEL_BUILD_DIR:-build-demo}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)" --target quarnelctl quarnel-demo quarnel-screenshots csp2sim

ctl=$build_dir/bin/quarnelctl
demo_dir=$(mktemp -d /tmp/quarnel-screenshot.XXXXXX)
trap 'rm -rf "$demo_dir"' EXIT
eval "$("$build_dir/bin/quarnel-demo" "$demo_dir")"

# Breakfast 09:00-09:15 and lunch 12:00-12:30 on working days, core time
# 07:00-16:00 with its begin pulled on, first and last booking of a day
# rounded: so that the preview has something to show.
ini="$demo_dir/Quarnel.ini"
for day in 1 2 3 4 5; do
  sed -i -e "s/^P${day}1S_Time=.*/P${day}1S_Time=30.12.1899 09:00:00/" \
         -e "s/^P${day}1E_Time=.*/P${day}1E_Time=30.12.1899 09:15:00/" \
         -e "s/^P${day}1enable=.*/P${day}1enable=1/" \
         -e "s/^P${day}2S_Time=.*/P${day}2S_Time=30.12.1899 12:00:00/" \
         -e "s/^P${day}2E_Time=.*/P${day}2E_Time=30.12.1899 12:30:00/" \
         -e "s/^P${day}2enable=.*/P${day}2enable=1/" \
         -e "s/^Beginn${day}=.*/Beginn${day}=07:00:00/" \
         -e "s/^Ende${day}=.*/Ende${day}=16:00:00/" "$ini"
done
sed -i -e '/^\[Kernarbeitszeit\]/,/^\[/ s/^Enabled=0/Enabled=1/' \
       -e 's/^Runden=0/Runden=1/' \
       -e '/^\[RoundFirstAndLast\]/,$ s/^Enabled=0/Enabled=1/' "$ini"
"$ctl" --dir "$demo_dir" --quiet read-scanners

# The first booking without an end (row of the list, counted from 0) gets
# one by hand, as a user types it into "Ende".
open_row=$("$ctl" --dir "$demo_dir" list bookings --format csv --delimiter ';' |
  awk -F';' 'NR > 1 && $7 == "" { print NR - 2; exit }')

mkdir -p docs/screenshots
shoot() { # picture file, then variables for quarnel-screenshots
  local shot="$PWD/docs/screenshots/$1"
  shift
  rm -f "$shot"
  env QUARNEL_DIR="$demo_dir" QT_QPA_PLATFORM=xcb "$@" \
    xvfb-run -a -s "-screen 0 1600x900x24" "$build_dir/bin/quarnel-screenshots"
  if [ ! -s "$shot" ]; then
    echo "no screenshot was written: $shot" >&2
    exit 1
  fi
  echo "Screenshot: $shot ($(identify -format '%wx%h' "$shot"))"
}
shoot main-window.png QUARNEL_SCREENSHOT="$PWD/docs/screenshots/main-window.png" \
  ${open_row:+QUARNEL_SCREENSHOT_EDIT="$open_row:4=16:30:00"}
shoot break-times.png QUARNEL_SCREENSHOT="$PWD/docs/screenshots/break-times.png" \
  QUARNEL_SCREENSHOT_PAGE=Pausenzeiten
shoot export-preview.png QUARNEL_SCREENSHOT_PREVIEW="$PWD/docs/screenshots/export-preview.png"

# The demo's month: that of last week's Monday, where its bookings begin.
monday=$(date -d "-$(($(date +%u) - 1 + 7)) days" +%F)
month_begin=$(date -d "$monday" +%Y-%m-01)
month_end=$(date -d "$month_begin +1 month -1 day" +%F)
shoot reports-window.png QUARNEL_SCREENSHOT_REPORTS="$PWD/docs/screenshots/reports-window.png" \
  QUARNEL_SCREENSHOT_MONTH="$(date -d "$month_begin" +%Y-%m)"

# The time record of that month as a PDF, its first page (Anna Schröder,
# whose lunch break lies over a project change) as a picture.
"$ctl" --dir "$demo_dir" --quiet report times --from "$month_begin" --to "$month_end" \
  --employee 1002 --format pdf --output "$demo_dir/nachweis.pdf"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$demo_dir/nachweis.pdf" docs/screenshots/time-record
echo "Screenshot: $PWD/docs/screenshots/time-record.png"
