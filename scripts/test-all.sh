#!/usr/bin/env bash
# Everything CI runs, from a fresh clone: installs what is missing, builds
# every configuration and runs every test. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# No preset fixes a number of jobs: builds use all of the machine's cores
# (Ninja's default, or CMAKE_BUILD_PARALLEL_LEVEL), tests run as many at once.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

run_preset() {
  local preset=$1
  echo "=== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
}

# The C and C++ sources follow .clang-format.
git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror

run_preset debug
run_preset release
# The main job of the README, on that build, so that it keeps working: it
# stops where zqwfmt cannot run or refuses a sample it should convert.
scripts/run-sample.sh
# The Python package: its wheel, built twice and compared, installed in a
# fresh virtual environment and tested there with pytest.
scripts/python-test.sh
# The benchmark suite builds and runs once, briefly, so that it stays usable;
# a call that no longer gives its expected result is an error there. The
# figures themselves come from a full run (docs/performance.md).
cmake --preset bench >/dev/null
cmake --build --preset bench
build/bench/bin/zqw_bench --benchmark_min_time=0.01 2>&1 | tee build/bench/smoke-run.txt
if grep -q "ERROR OCCURRED" build/bench/smoke-run.txt; then
  echo "test-all: a benchmark's call gave an unexpected result" >&2
  exit 1
fi
# The instruction counts too (a few seconds): the script stops on a call that
# no longer gives its expected result.
scripts/instruction-counts.sh
# The Windows DLLs, 32- and 64-bit, cross-built with mingw-w64; their tests
# run under wine. The ARM Linux libraries, cross-built; their tests run under
# qemu's user-mode emulators.
run_preset windows
# Two builds of one commit in two folders give the same Linux and 32-bit
# Windows bundles and the same Debian packages (a second, test-free build of
# each beside the one above).
scripts/reproducible-bundles.sh release windows
run_preset windows64
run_preset linux-aarch64
run_preset linux-armhf
# The whole suite again under AddressSanitizer with UndefinedBehaviorSanitizer
# (leaks included), and under ThreadSanitizer; any report fails the leg.
run_preset asan
run_preset tsan
# Each fuzz target for a bounded time (ZQW_FUZZ_SECONDS, 60 by default) from
# the committed seed corpus; any finding fails the leg.
run_preset fuzz
