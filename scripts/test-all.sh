#!/usr/bin/env bash
# Everything CI runs, from a fresh clone: installs what is missing, builds
# every configuration and runs every test. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

run_preset() {
  local preset=$1
  echo "=== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
}

run_preset debug
run_preset release
# The 32-bit Windows DLL, cross-built with mingw-w64; its tests run under wine.
run_preset windows
