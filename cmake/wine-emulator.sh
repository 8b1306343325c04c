#!/bin/sh
# Runs a Windows program under wine, as the tests' emulator. A program that
# finds no wine server running starts one, with background services that keep
# the program's standard streams open until they exit, seconds after the
# program: whoever reads its output to the end would wait for them. So the
# server and the services are started here first, away from those streams,
# and stay a few seconds after the last program, for the next one.
wineserver --persistent=5 </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
exec wine "$@"
