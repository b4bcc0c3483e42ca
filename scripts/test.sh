#!/usr/bin/env bash
# Builds Quarnel and runs every test: first the formatting check (cheap, so
# drift fails at once), the full build with the GUI, then the
# core libraries alone (no Widgets) under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the Debian package and its checks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# Every source as the repository's .clang-format lays it out.
find src tests tools bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# An office group and two of its users for the tests that run commands as
# unprivileged users sharing one installation (only as root; created once).
export QUARNEL_TEST_OFFICE_GROUP=quarnel-office QUARNEL_TEST_USER_A=quarnel-a \
  QUARNEL_TEST_USER_B=quarnel-b
if [ "$(id -u)" = 0 ]; then
  getent group "$QUARNEL_TEST_OFFICE_GROUP" >/dev/null || groupadd --system "$QUARNEL_TEST_OFFICE_GROUP"
  for user in "$QUARNEL_TEST_USER_A" "$QUARNEL_TEST_USER_B"; do
    id "$user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin -G "$QUARNEL_TEST_OFFICE_GROUP" "$user"
  done
fi

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARNEL_WERROR=ON \
  -DQUARNEL_TEST_HOOKS=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test -j "$jobs" --output-on-failure --timeout 600

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARNEL_SANITIZE=ON \
  -DQUARNEL_BUILD_GUI=OFF -DQUARNEL_BUILD_BENCH=OFF -DQUARNEL_WERROR=ON -DQUARNEL_TEST_HOOKS=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900

./scripts/package.sh
