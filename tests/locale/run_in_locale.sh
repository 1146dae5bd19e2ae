#!/bin/sh
# run_in_locale.sh LOCALE TEST...: runs each test under LOCALE (LC_ALL and LANG); exit 77 (skipped) when
# that locale is not generated on this machine (scripts/install-deps.sh generates it).
locale=$1
shift
want=$(printf '%s' "$locale" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')
if ! locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/' | grep -qx "$want"; then
  echo "locale $locale is not generated: skipped"
  exit 77
fi
status=0
for test in "$@"; do
  LC_ALL=$locale LANG=$locale "$test" || status=1
done
exit $status
