#!/usr/bin/env bash
# Wall-clock time per FunctionCall+FreeData pair of the 32-bit DLL under wine
# beside the Linux library, group by group over the benchmark workload
# (bench/workload.h), in one run of this script on the same machine, and the
# time of one malloc and free of a short output's block in each process: the
# C run-time's heap, which every call that succeeds uses once.
#
# Both hosts are bench/instruction_host.cpp, built by the bench preset for
# Linux and, in build/windows-bench, by the windows preset with the
# benchmarks on (no Google Benchmark is installed for the cross-built DLL).
# Each figure is the best of REPEATS runs of ROUNDS rounds, since the machine
# is shared; compare them within one run.
#
# Usage: scripts/dll-timing.sh [ROUNDS] [REPEATS]   (defaults 200000 and 3)
# Output: one line per group, "GROUP linux_ns dll_ns ratio", then the heap's.
set -euo pipefail
cd "$(dirname "$0")/.."

ROUNDS=${1:-200000}
REPEATS=${2:-3}
LINUX_HOST=build/bench/bin/zqw_instruction_host
WINDOWS_DIR=build/windows-bench

cmake --preset bench >/dev/null
cmake --build --preset bench --target zqw_instruction_host ZQWFormattingAPI >&2
[ -f "$WINDOWS_DIR/CMakeCache.txt" ] ||
  cmake --preset windows -B "$WINDOWS_DIR" -DZQW_BUILD_BENCHMARKS=ON -DZQW_BUILD_TESTS=OFF >/dev/null
cmake --build "$WINDOWS_DIR" --target zqw_instruction_host ZQWFormattingAPI >&2

# The tests' wine prefix of the windows build, or one of this build's own.
export WINEPREFIX=${WINEPREFIX:-$PWD/$WINDOWS_DIR/wine-prefix} WINEARCH=win32 WINEDEBUG=-all
wine_host() { (cd "$WINDOWS_DIR/bin" && sh ../../../cmake/wine-emulator.sh zqw_instruction_host.exe "$@"); }
linux_host() { "$LINUX_HOST" "$@"; }

# The least of REPEATS figures that `host ARGS` prints after its "=".
best() {
  local host=$1 least=
  shift
  for _ in $(seq "$REPEATS"); do
    local figure
    figure=$("$host" "$@" | tr -d '\r' | sed 's/.*=//')
    if [ -z "$least" ] || awk -v a="$figure" -v b="$least" 'BEGIN { exit !(a < b) }'; then
      least=$figure
    fi
  done
  echo "$least"
}

echo "# nanoseconds per call, best of $REPEATS runs of $ROUNDS rounds: group, Linux .so, DLL under wine, ratio"
while read -r group _; do
  linux=$(best linux_host --time build/bench/bin/ZQWFormattingAPI.so "$ROUNDS" "$group")
  dll=$(best wine_host --time ZQWFormattingAPI.dll "$ROUNDS" "$group")
  awk -v g="$group" -v l="$linux" -v d="$dll" 'BEGIN { printf "%s %.1f %.1f %.2f\n", g, l, d, d / l }'
done < <("$LINUX_HOST" --list)
linux=$(best linux_host --time-heap "$((ROUNDS * 10))")
dll=$(best wine_host --time-heap "$((ROUNDS * 10))")
awk -v l="$linux" -v d="$dll" 'BEGIN { printf "malloc+free %.1f %.1f %.2f\n", l, d, d / l }'
