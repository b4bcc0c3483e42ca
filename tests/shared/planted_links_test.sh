#!/usr/bin/env bash
# A member of the office group plants links in the shared folder where the
# data file, the lock note, the backup folder, PersScanner.bin, an account
# file or the log belong, each pointing at a file of the colleague who runs
# the next command. The command refuses the link with a message (or leaves
# the name alone) and the link's target stays as it was.
#
# Arguments: quarnelctl, quarnel-demo, the scanner simulator library.
# Needs root and the users scripts/test.sh creates (named by
# QUARNEL_TEST_OFFICE_GROUP, QUARNEL_TEST_USER_A); skips with 77 otherwise.
set -u
ctl_built=$1 demo_built=$2 sim_built=$3
group=${QUARNEL_TEST_OFFICE_GROUP:-} a=${QUARNEL_TEST_USER_A:-}

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: runs commands as an office user, which needs root"
  exit 77
fi
if [ -z "$group" ] || [ -z "$a" ] || ! id "$a" >/dev/null 2>&1 ||
  ! getent group "$group" >/dev/null; then
  echo "SKIP: office group and users missing (scripts/test.sh creates them)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

base=$(mktemp -d /tmp/quarnel-links-XXXXXX)
trap 'rm -rf "$base"' EXIT
chmod 755 "$base"
mkdir "$base/bin"
cp "$ctl_built" "$demo_built" "$sim_built" "$base/bin/"
chmod 755 "$base/bin" "$base/bin/"*
ctl=$base/bin/$(basename "$ctl_built")
sim=$base/bin/$(basename "$sim_built")

# The installation every case starts from: read out once, shared with the
# group as the administrator sets it up.
template=$base/template
mkdir "$template"
"$base/bin/quarnel-demo" --quiet --force "$template" >/dev/null || fail "quarnel-demo"
env QUARNEL_CSP2_LIBRARY="$sim" QUARNEL_SCANNER_SIM="$template/scanners" \
  QUARNEL_SCANNER_REGISTRY="$template/scanners/registry.txt" \
  "$ctl" --dir "$template" --quiet read-scanners >/dev/null 2>&1 || fail "first read-out"
chgrp -R "$group" "$template"
chmod -R g+rwX,o-w "$template"
find "$template" -type d -exec chmod g+s {} +

# The victim: the colleague's own file and folder, which the colleague's
# command could write if it followed the link.
home=$base/home-$a
plant_victim() {
  rm -rf "$home"
  mkdir "$home"
  printf 'eigene Datei\n' >"$home/victim"
  touch -d '2020-01-01 12:00' "$home/victim"
  mkdir "$home/victim-dir"
  chown -R "$a" "$home"
  chmod 600 "$home/victim"
}
state() { stat -c '%s %a %U %Y' "$home/victim"; cat "$home/victim"; ls -A "$home/victim-dir"; }
plant_victim
untouched=$(state)

today=$(date +%d.%m.%Y)
# name planted | link target | command | whether a refusal message is due
cases=(
  "Scanlist.bin|victim|rebuild --yes|refused"
  "Scanlist.lock|victim|rebuild --yes|refused"
  "PersScanner.bin|victim|rebuild --yes|refused"
  # The export marks its bookings: a changing save, backed up first.
  "Archiv|victim-dir|export EXPORT|refused"
  "Sollzeiten.csv|victim|target set --employee 1001 --from $today --minutes 8:00,8:00,8:00,8:00,6:00,0,0|refused"
  "quarnelctl.log|victim|check|kept"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name target command due <<<"$entry"
  n=$((n + 1))
  dir=$base/case-$n
  cp -a "$template" "$dir"
  plant_victim
  command=${command//EXPORT/$dir/export.csv}
  rm -rf "$dir/$name"
  ln -s "$home/$target" "$dir/$name"
  out=$(runuser -u "$a" -- sh -c 'umask 002; exec "$@"' sh env QUARNEL_CSP2_LIBRARY="$sim" \
    QUARNEL_SCANNER_SIM="$dir/scanners" QUARNEL_SCANNER_REGISTRY="$dir/scanners/registry.txt" \
    "$ctl" --dir "$dir" $command 2>&1)
  rc=$?
  [ $rc -lt 128 ] || fail "$name: crashed ($rc): $out"
  if [ "$due" = refused ]; then
    [ $rc != 0 ] || fail "$name: a planted link was accepted: $out"
    case $out in *"$dir/$name"*Verknüpfung*) ;; *)
      fail "$name: the refusal does not name the link: $out" ;; esac
  fi
  [ -L "$dir/$name" ] || fail "$name: the planted link was replaced"
  [ "$(state)" = "$untouched" ] || fail "$name: the link's target was touched: $(state)"
  leftovers=$(find "$dir" -name '*.tmp')
  [ -z "$leftovers" ] || fail "$name: temporary files left: $leftovers"
done

if [ $failures -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all planted links refused"
