#!/usr/bin/env bash
# Builds the Debian package quarnel_<version>_<arch>.deb into build-package/:
# a clean Release build of a copy of the sources, packaged by
# dpkg-buildpackage (debhelper, debian/), then checked by lintian. Installs
# the packages the build needs first, as the other scripts do.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/install-deps.sh --package

out=build-package
version=$(sed -n 's/^project(Quarnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "debian/changelog has $changelog_version, CMakeLists.txt has $version:" \
    "add a changelog entry (dch -v $version)" >&2
  exit 1
fi

# dpkg-buildpackage writes its results beside the source folder: build in a
# copy inside build-package/, so nothing lands outside the project and the
# work tree stays clean.
rm -rf "$out"
src="$out/src/quarnel-$version"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The committed files and new ones not ignored, as they are on disk.
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    xargs -0 cp --parents -t "$src"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

export QT_QPA_PLATFORM=offscreen
if command -v ccache >/dev/null 2>&1; then
  export QUARNEL_CCACHE=1
fi
export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
(cd "$src" && dpkg-buildpackage -us -uc -b -rfakeroot)
rm -rf "$src"
mv "$out"/src/* "$out"/
rmdir "$out/src"

echo "== $(ls "$out"/quarnel_"$version"_*.deb)"
./scripts/check-package.sh
