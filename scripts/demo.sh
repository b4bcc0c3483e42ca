#!/usr/bin/env bash
# Builds Quarnel and runs it on a scratch installation directory: the program
# starts, decides its run mode, takes and releases the data-file lock, and
# its log shows the way.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARNEL_BUILD_TESTS=OFF -DQUARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo -j "$(nproc)" --target quarnel

demo_dir=${QUARNEL_DEMO_DIR:-$(mktemp -d /tmp/quarnel-demo.XXXXXX)}
echo "Demo installation: $demo_dir"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QUARNEL_DIR="$demo_dir" QUARNEL_AUTOCLOSE_MS=1000 \
  build-demo/bin/quarnel
echo "--- quarnel.log"
cat "$demo_dir/quarnel.log"
