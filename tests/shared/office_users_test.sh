#!/usr/bin/env bash
# Two users of one office group share one installation that root created:
# they take turns with the changing commands under umask 022 and 002, meet
# each other's lock (exit 3, the holder named), lift the lock of a killed
# command, save three times in one second, and check names a file one of
# them cannot write.
#
# Arguments: quarnelctl, quarnel-demo, the scanner simulator library,
# scansim-setup.
# Needs root and the users scripts/test.sh creates (named by
# QUARNEL_TEST_OFFICE_GROUP, QUARNEL_TEST_USER_A, QUARNEL_TEST_USER_B);
# skips with 77 otherwise.
set -u
ctl_built=$1 demo_built=$2 sim_built=$3 setup_built=$4
group=${QUARNEL_TEST_OFFICE_GROUP:-} a=${QUARNEL_TEST_USER_A:-} b=${QUARNEL_TEST_USER_B:-}

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: runs commands as the office users, which needs root"
  exit 77
fi
if [ -z "$group" ] || [ -z "$a" ] || [ -z "$b" ] || ! id "$a" >/dev/null 2>&1 ||
  ! id "$b" >/dev/null 2>&1 || ! getent group "$group" >/dev/null; then
  echo "SKIP: office group and users missing (scripts/test.sh creates them)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The programs where the users may run them: the build folder may be
# closed to them.
base=$(mktemp -d /tmp/quarnel-office-XXXXXX)
trap 'rm -rf "$base"' EXIT
chmod 755 "$base"
mkdir "$base/bin"
cp "$ctl_built" "$demo_built" "$sim_built" "$base/bin/"
chmod 755 "$base/bin" "$base/bin/"*
ctl=$base/bin/$(basename "$ctl_built")
sim=$base/bin/$(basename "$sim_built")

# as USER UMASK COMMAND...: runs a command as that user with that umask.
as() {
  local user=$1 mask=$2
  shift 2
  runuser -u "$user" -- sh -c 'umask "$0"; exec "$@"' "$mask" "$@"
}

# The files a user's command left behind must be writable for the other
# user and belong to the office group.
expect_shared() {
  local dir=$1 who=$2
  local bad
  bad=$(find "$dir" -path "$dir/scanners" -prune -o \( ! -group "$group" -o -perm -o+w \) -print)
  [ -z "$bad" ] || fail "$who: not the office group's or world-writable: $bad"
  bad=$(find "$dir" -path "$dir/scanners" -prune -o -type d ! -perm -g+rwx -print)
  [ -z "$bad" ] || fail "$who: folders the group cannot write: $bad"
}

for mask in 022 002; do
  dir=$base/inst-$mask
  # Set up as the administrator does it: root creates the folder and the
  # demo installation, gives it to the group (setgid) and opens the
  # scanner simulation to the group.
  mkdir "$dir"
  "$base/bin/quarnel-demo" --quiet --force "$dir" >/dev/null || fail "quarnel-demo"
  chgrp -R "$group" "$dir"
  chmod -R g+rwX,o-w "$dir"
  find "$dir" -type d -exec chmod g+s {} +
  env=(env QUARNEL_CSP2_LIBRARY="$sim" QUARNEL_SCANNER_SIM="$dir/scanners"
    QUARNEL_SCANNER_REGISTRY="$dir/scanners/registry.txt")

  # Turns: each user's changing commands, then check for the other one.
  turn=0
  for step in "$a read-scanners" "$b rebuild" "$a pickup" "$b export $dir/export1.csv" \
    "$a rebuild" "$b read-scanners --clear" "$a export $dir/export2.csv"; do
    set -- $step
    user=$1
    shift
    turn=$((turn + 1))
    out=$(as "$user" "$mask" "${env[@]}" "$ctl" --dir "$dir" --quiet "$@" 2>&1)
    rc=$?
    [ $rc = 0 ] || fail "umask $mask turn $turn: $user $* gave $rc: $out"
    expect_shared "$dir" "umask $mask after $user $*"
    for checker in "$a" "$b"; do
      out=$(as "$checker" "$mask" "$ctl" --dir "$dir" check 2>&1)
      rc=$?
      [ $rc = 0 ] || fail "umask $mask turn $turn: check by $checker gave $rc: $out"
    done
  done
  [ -e "$dir/Scanlist.lock" ] && fail "umask $mask: lock left behind"

  # A held lock is exit 3 for the other user, with the holder named. The
  # holder is slowed down at its renames so that the other meets its lock
  # (LeakSanitizer cannot run under strace: no leak check for the holder).
  as "$a" "$mask" env ASAN_OPTIONS=detect_leaks=0 \
    strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 \
    -e inject=rename,renameat,renameat2:delay_enter=3000000 \
    "$ctl" --dir "$dir" --quiet rebuild >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 100); do [ -e "$dir/Scanlist.lock" ] && break; sleep 0.1; done
  out=$(as "$b" "$mask" "$ctl" --dir "$dir" rebuild 2>&1)
  rc=$?
  [ $rc = 3 ] || fail "umask $mask: held lock gave $rc for $b: $out"
  case $out in *"Benutzer \"$a\""*) ;; *) fail "umask $mask: holder not named: $out" ;; esac
  wait $holder || fail "umask $mask: the holder's rebuild failed"

  # A command killed while it holds the lock: the other user's next
  # command lifts it.
  as "$a" "$mask" strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 \
    -e inject=rename,renameat,renameat2:delay_enter=30000000 \
    "$ctl" --dir "$dir" --quiet rebuild >/dev/null 2>&1 &
  tracer=$!
  pid=
  for _ in $(seq 100); do
    pid=$(sed -n 's/^Pid=//p' "$dir/Scanlist.lock" 2>/dev/null)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  if [ -n "$pid" ]; then
    kill -9 "$pid"
    wait $tracer 2>/dev/null
    out=$(as "$b" "$mask" "$ctl" --dir "$dir" rebuild 2>&1)
    rc=$?
    [ $rc = 0 ] || fail "umask $mask: $b could not lift the dead lock ($rc): $out"
    [ -e "$dir/Scanlist.lock" ] && fail "umask $mask: lock still there after $b's rebuild"
    out=$(as "$a" "$mask" "$ctl" --dir "$dir" check 2>&1) ||
      fail "umask $mask: check after the lifted lock: $out"
  else
    fail "umask $mask: the slowed command never took the lock"
    kill "$tracer" 2>/dev/null
  fi

  # Backups: one folder per save that changed Scanlist.bin, each with its
  # copy (saves that change nothing leave none).
  folders=$(find "$dir/Archiv" -mindepth 1 -maxdepth 1 -type d -name '20*_*' | wc -l)
  copies=$(find "$dir/Archiv" -mindepth 2 -maxdepth 2 -name Scanlist.bin | wc -l)
  [ "$copies" -ge 1 ] || fail "umask $mask: no backup of Scanlist.bin"
  [ "$folders" -ge "$copies" ] || fail "umask $mask: $copies copies in $folders folders"

  # Three saves in one second, the users in turn: each reads one new scan
  # from a personal scanner of its own, so each changes Scanlist.bin and
  # backs up the one before. Backups named to the second collided here; a
  # slow machine gets a few tries at fitting the three into one second.
  in_one_second=
  for try in 1 2 3 4 5; do
    for i in 1 2 3; do
      sim3=$base/sim-$mask-$try-$i
      printf 'scanner 4 000000012A0B0002\nclock 2024-05-10 18:00:00\n%s\n' \
        "barcode 2024-05-0$i 0$try:0$i:00 code128 P1215/25" >"$base/sim3.txt"
      "$setup_built" "$base/sim3.txt" "$sim3" "$sim3/registry.txt" >/dev/null ||
        fail "scansim-setup for the three saves"
      chgrp -R "$group" "$sim3"
      chmod -R g+rwX "$sim3"
    done
    before=$(find "$dir/Archiv" -mindepth 2 -maxdepth 2 -name Scanlist.bin | sort)
    for i in 1 2 3; do
      user=$a
      [ $i = 2 ] && user=$b
      sim3=$base/sim-$mask-$try-$i
      out=$(as "$user" "$mask" env QUARNEL_CSP2_LIBRARY="$sim" QUARNEL_SCANNER_SIM="$sim3" \
        QUARNEL_SCANNER_REGISTRY="$sim3/registry.txt" \
        "$ctl" --dir "$dir" --quiet read-scanners 2>&1)
      rc=$?
      [ $rc = 0 ] || fail "umask $mask: save $i of three by $user gave $rc: $out"
    done
    after=$(find "$dir/Archiv" -mindepth 2 -maxdepth 2 -name Scanlist.bin | sort)
    new=$(comm -13 <(echo "$before") <(echo "$after") | grep -c .)
    [ "$new" = 3 ] || fail "umask $mask: three saves left $new backups"
    # Every backup is the file the save before it replaced: three
    # different copies.
    distinct=$(comm -13 <(echo "$before") <(echo "$after") | xargs md5sum | cut -d' ' -f1 |
      sort -u | wc -l)
    [ "$distinct" = 3 ] || fail "umask $mask: the three backups are not three versions"
    expect_shared "$dir" "umask $mask after three saves"
    # Their folders named to the second: one name for the three.
    seconds=$(comm -13 <(echo "$before") <(echo "$after") | xargs -n1 dirname |
      xargs -n1 basename | cut -c1-19 | sort -u | wc -l)
    if [ "$new" = 3 ] && [ "$seconds" = 1 ]; then
      in_one_second=yes
      break
    fi
  done
  # A machine too slow for three starts in one second still had every save
  # checked above; names within one second are also checked in-process.
  [ -n "$in_one_second" ] ||
    echo "NOTE: umask $mask: in five tries the three saves never fell into one second"

  # A file the user cannot write is named by check, with the mending.
  chown "$a" "$dir/PersScanner.bin"
  chmod 600 "$dir/PersScanner.bin"
  out=$(as "$b" "$mask" "$ctl" --dir "$dir" check 2>&1)
  rc=$?
  [ $rc = 1 ] || fail "umask $mask: check with an unwritable file gave $rc"
  case $out in *"$dir/PersScanner.bin"*"nicht schreibbar"*) ;; *)
    fail "umask $mask: check did not name the file: $out" ;; esac
  case $out in *"chmod -R g+rwX"*) ;; *) fail "umask $mask: no mending command: $out" ;; esac
done

if [ $failures -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all turns passed"
