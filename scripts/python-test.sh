#!/usr/bin/env bash
# The zqwformatting package's tests: builds its wheel twice (the second time to
# compare), installs it offline into a fresh virtual environment and runs the
# pytest suite there against the installed package; checks that a virtual
# environment of its own needs nothing but the wheel to convert a value, and
# that the wheel's compiled loops load;
# checks the type hints; and runs the Python benchmark once, briefly, so that
# it stays usable.
# Exits non-zero when anything fails, no test found included.
set -euo pipefail
cd "$(dirname "$0")/.."

work=build/python
rm -rf "$work"
scripts/python-wheel.sh "$work/wheel" >/dev/null
scripts/python-wheel.sh "$work/rebuilt" >/dev/null
wheel=$(ls "$work"/wheel/zqwformatting-*.whl)

# What a user does: a plain environment and the wheel alone.
/usr/bin/python3 -m venv "$work/plain"
"$work/plain/bin/pip" install --quiet --no-index "$wheel"
"$work/plain/bin/python" -c '
import zqwformatting
from zqwformatting import Plugin
output = Plugin().format("API_DATE_from_JJMMAA_BCD", "050312")
assert output == "05 / 03 / 2012", output
assert zqwformatting.ACCELERATED, "the wheel lacks its compiled loops"'

# The tests' environment sees Debian's pytest, numpy, pandas and Dask
# beside the wheel.
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index "$wheel"
status=0
ZQW_WHEEL=$PWD/$wheel ZQW_WHEEL_REBUILT=$(realpath "$work"/rebuilt/zqwformatting-*.whl) \
  "$work/venv/bin/python" -m pytest -p no:cacheprovider -q python/tests "$@" || status=$?
case $status in
  0) ;;
  5) echo "python-test: pytest found no test" >&2; exit 1 ;;
  *) echo "python-test: pytest ended with status $status" >&2; exit "$status" ;;
esac

# The type hints, strictly: the package's sources, and the tests and the
# benchmark against the installed package as a user's checker sees it.
/usr/bin/python3 -m mypy --strict --no-incremental python/src
/usr/bin/python3 -m mypy --strict --no-incremental --python-executable "$work/venv/bin/python" \
  python/tests python/benchmark.py

"$work/venv/bin/python" python/benchmark.py --values 2000 --rounds 1 >/dev/null
