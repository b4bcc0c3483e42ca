#!/usr/bin/env bash
# Builds Quarnel's benchmarks in a Release build and runs them. Each prints
# its own figures and its ratio against a baseline measured in the same run:
#   - a fresh process loading, rebuilding and saving a million scans, and
#     loading alone, against reading the file's bytes and sorting as many
#     64-bit keys (bench_rebuild --fresh);
#   - ExportTo of 200,000 bookings into a file against write() of the same
#     bytes (bench_rules);
#   - loading a DOKUMENT.DBF of 200,000 records against cat and
#     ogr2ogr -f CSV of the same file (bench_documents);
#   - quarnelctl list (scans and bookings as csv, text and json) at a
#     million scans against the same start-up without output, in seconds
#     and in peak memory (bench_list);
#   - quarnelctl report times for a month and orders for a year against
#     quarnelctl check on the same installation, and the reports' peak
#     memory against the start-up that loads the lists (bench_report).
# The machine should be otherwise idle: the ratios are medians of several
# runs, but other processes on the same cores still move them.
#
#   scripts/bench.sh [runs]      (default 5)
#
# QUARNEL_BENCH_BUILD names the build folder (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
build=${QUARNEL_BENCH_BUILD:-build-bench}

./scripts/install-deps.sh
# ogr2ogr is the documents benchmark's yardstick.
if ! command -v ogr2ogr > /dev/null 2>&1; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends gdal-bin
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_GUI=OFF \
  -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=ON > /dev/null
cmake --build "$build" -j "$(nproc)" --target bench_rebuild bench_rules bench_documents \
  bench_list bench_report quarnelctl

log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== load, rebuild and save in a fresh process"
"$build"/bin/bench_rebuild --fresh --runs "$runs" | tee -a "$log"
echo
echo "== export"
"$build"/bin/bench_rules --runs "$runs" | tee -a "$log"
echo
echo "== document table"
"$build"/bin/bench_documents --runs "$runs" | tee -a "$log"
echo
echo "== quarnelctl list"
"$build"/bin/bench_list --runs "$runs" | tee -a "$log"
echo
echo "== quarnelctl report"
"$build"/bin/bench_report --runs "$runs" | tee -a "$log"
echo
echo "== ratios (medians; the machine's other load moves them)"
grep -E "goal|CRC-32" "$log" | grep -v "^run " || true
