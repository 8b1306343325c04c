#!/bin/sh
# Runs a Windows program under wine, as the tests' emulator. A program that
# finds no wine server running starts one, with background services that keep
# the program's standard streams open until they exit, seconds after the
# program: whoever reads its output to the end would wait for them. So the
# server and the services are started here first, away from those streams,
# and stay a few seconds after the last program, for the next one.
#
# wine's messages are off but for the errors of its locks and waits
# (err:sync, WINEDEBUG in cmake/mingw-w64.cmake): a lock released that was
# never taken, or a wait on a freed one, is reported there and nowhere else.
# Any such line fails the run, whatever the program's own exit status; the
# program's standard error is passed on once it has ended. A program whose
# standard error is a terminal keeps it (a test of what zqwfmt shows there)
# and is not watched.
# ZQW_WINE_LOCALE, if set, is the locale the program runs in, which gives
# wine's ANSI code page (ja_JP.UTF-8: 932).
wineserver --persistent=5 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
if [ -n "${ZQW_WINE_LOCALE:-}" ]; then
  LC_ALL=$ZQW_WINE_LOCALE
  export LC_ALL
fi
[ ! -t 2 ] || exec wine "$@"
errors=$(mktemp "${TMPDIR:-/tmp}/zqw-wine-stderr.XXXXXX") || exit 125
wine "$@" 2>"$errors"
status=$?
cat "$errors" >&2
if grep -q ':err:sync:' "$errors"; then
  echo "wine-emulator: wine reported errors of its locks (err:sync) while running $1" >&2
  [ "$status" -ne 0 ] || status=1
fi
rm -f "$errors"
exit "$status"
