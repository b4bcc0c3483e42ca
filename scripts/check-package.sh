#!/usr/bin/env bash
# Checks the package scripts/package.sh built: lintian (no errors), the
# desktop entry, the AppStream data, the man pages, the file list (what must
# be there, nothing from tests, benchmarks, fixtures or build tools), and
# that the unpacked quarnelctl runs.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --package

debs=(build-package/quarnel_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one build-package/quarnel_*.deb, run ./scripts/package.sh" >&2
  exit 1
fi
deb=${debs[0]}
version=$(sed -n 's/^project(Quarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
app=de.quarnel.Quarnel
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== lintian $deb"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), project version $version"
depends=$(dpkg-deb -f "$deb" Depends)
for d in qt6-translations-l10n libqt6widgets6 libqt6core6; do
  grep -q "\b$d\b" <<<"$depends" || fail "Depends lacks $d: $depends"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
files=$(cd "$root" && find . -type f -o -type l | sed 's/^\.//' | sort)

echo "== contents"
expected=(
  /usr/bin/quarnel
  /usr/bin/quarnelctl
  "/usr/share/applications/$app.desktop"
  "/usr/share/metainfo/$app.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app.svg"
  /usr/share/man/man1/quarnel.1.gz
  /usr/share/man/man1/quarnelctl.1.gz
  /usr/share/man/man1/quarnel-demo.1.gz
  /usr/share/doc/quarnel/README.md
  /usr/share/doc/quarnel/copyright
  /usr/share/doc/quarnel/docs/administration.md
  /usr/share/doc/quarnel/docs/data-safety.md
  /usr/share/doc/quarnel/examples/quarnel-nightly.service
  /usr/share/doc/quarnel/examples/quarnel-nightly.timer
  /usr/share/doc/quarnel/examples/crontab
  /usr/lib/udev/rules.d/60-quarnel-scanners.rules
  /usr/lib/x86_64-linux-gnu/quarnel/libcsp2sim.so
  /usr/lib/x86_64-linux-gnu/quarnel/libquarnel-scanner.so
  /usr/bin/quarnel-demo
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "missing in the package: $f"
done
# Only the programs in bin; no test, benchmark, fixture or build tool, no
# static library, header or CMake file anywhere.
unexpected=$({
  grep -E '^/usr/bin/' <<<"$files" | grep -vxE '/usr/bin/(quarnel|quarnelctl|quarnel-demo)'
  grep -iE 'test|bench|fixture|scansim|\.a$|\.h$|\.cmake$|/include/' <<<"$files"
} | sort -u | tr '\n' ' ' || true)
[ -z "$unexpected" ] || fail "must not be in the package: $unexpected"
echo "$(wc -l <<<"$files") files"

echo "== desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/$app.desktop" || fail "desktop entry"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app.metainfo.xml" ||
  fail "AppStream data"
echo "== man"
for page in quarnel quarnelctl quarnel-demo; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done
echo "== quarnelctl --version (unpacked)"
"$root/usr/bin/quarnelctl" --version || fail "the unpacked quarnelctl does not run"

if [ "$failures" -gt 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "package checks passed: $deb"
