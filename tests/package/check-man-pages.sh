#!/usr/bin/env bash
# Keeps quarnelctl(1) in step with "quarnelctl help": every command and every
# option the tool names has its entry in the page, with the same spelling and
# value name, and the page lists no command the tool does not have.
# Usage: check-man-pages.sh QUARNELCTL MANPAGE
set -euo pipefail
ctl=$1
page=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The page's item lines as plain text: no font escapes, no quotes, "\-" as
# "-", runs of blanks as one.
items=$(sed -n 's/^\.\(B\|BI\|BR\) //p' "$page" |
  sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/"//g' -e 's/  */ /g' -e 's/ $//')

commands=$("$ctl" help | sed -n '/^Befehle:/,/^$/p' | sed -n 's/^  \([a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "quarnelctl help lists no commands"

# An option entry: what the help shows before the description, e.g.
# "-y, --yes" or "--format FORMAT".
check_options() {
  local what=$1
  while IFS= read -r names; do
    [ -n "$names" ] || continue
    grep -qxF -- "$names" <<<"$items" || fail "$what: option \"$names\" has no entry in $page"
  done
}

"$ctl" help | sed -n '/^Optionen aller Befehle:/,/^$/p' |
  sed -n 's/^  *\(-[^ ].*[^ ]\)  .*/\1/p' | sed 's/^ *//' | check_options "quarnelctl"

for c in $commands; do
  grep -qE -- "^$c( |$)" <<<"$items" || fail "command \"$c\" has no entry in $page"
  "$ctl" help "$c" | sed -n '/^Optionen:/,/^$/p' |
    sed -n 's/^  *\(-[^ ].*[^ ]\)  .*/\1/p' | sed 's/^ *//' | check_options "$c"
done

# The other way round: each entry under BEFEHLE names a command of the tool.
listed=$(sed -n '/^\.SH BEFEHLE/,/^\.SH /p' "$page" | sed -n '/^\.TP/{n;p}' |
  sed -e 's/^\.[A-Z]* //' -e 's/\\-/-/g' -e 's/"//g' | awk '{print $1}')
for c in $listed; do
  grep -qxF -- "$c" <<<"$commands" || fail "$page lists \"$c\", which quarnelctl does not know"
done

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "$(wc -w <<<"$commands") commands checked against $page"
