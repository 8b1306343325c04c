#!/usr/bin/env bash
# python-wheel.sh OUT_DIR: builds the Linux release and writes the wheel of the
# zqwformatting package to OUT_DIR, holding the package, the plug-in and the
# example INI as the release bundle has them (stripped), with the notices of
# the run-time code linked into the plug-in. Offline: Debian's
# build, setuptools and wheel, without an isolated build environment. The
# wheel replaces an older zqwformatting wheel in OUT_DIR; it carries the
# project's version and, for every file, the date of the last commit, so that
# a build of the same commit gives the same wheel.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/python-wheel.sh OUT_DIR" >&2
  exit 2
fi
out=$(realpath -m "$1")
cd "$(dirname "$0")/.."

scripts/install-deps.sh linux
cmake --preset release >/dev/null
cmake --build --preset release --target ZQWFormattingAPI zqw_third_party_notices

staging=build/python-wheel
rm -rf "$staging"
# The runtime component: the plug-in with its INI, and the notices of the
# run-time code linked into it, which go with every copy.
cmake --install build/release --prefix "$staging/install" --component runtime --strip >/dev/null
mkdir -p "$staging/package"
cp -r python/pyproject.toml python/setup.py python/src python/extension "$staging/package/"
cp "$staging/install/lib/ZQWFormattingAPI/ZQWFormattingAPI.so" \
  "$staging/install/lib/ZQWFormattingAPI/ZQWFormattingAPI.ini" \
  "$staging/install/share/doc/ZQWFormattingAPI/THIRD-PARTY-NOTICES.txt" \
  "$staging/package/src/zqwformatting/"
# The modes of the files are recorded in the wheel: the same whatever the umask.
chmod -R u=rwX,go=rX "$staging/package"
chmod 755 "$staging/package/src/zqwformatting/ZQWFormattingAPI.so"

# The version CMake read from the project() of the top-level CMakeLists.txt.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export ZQW_VERSION=$version SOURCE_DATE_EPOCH

mkdir -p "$out"
rm -f "$out"/zqwformatting-*.whl
if ! /usr/bin/python3 -m build --no-isolation --wheel --outdir "$out" "$staging/package" \
  >"$staging/build.log" 2>&1; then
  cat "$staging/build.log" >&2
  exit 1
fi
ls "$out"/zqwformatting-*.whl
