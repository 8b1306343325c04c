#!/usr/bin/env bash
# Checks that two builds of one commit give the same bundles, byte for byte:
# the bundle and debug archives of each preset named (default: release and
# windows, the Linux and 32-bit Windows bundles), and a Linux preset's Debian
# packages, from its build under build/,
# made first if missing, and from a second build of a copy of the source tree
# in another folder, at another time, are compared. The second build makes
# only what ships (no tests). The builds run without SOURCE_DATE_EPOCH, as a
# developer's do, so that nothing of them may hang on it; both packings take
# the commit's time through it (the caller's if set). Exits non-zero, naming
# the differing entries, if any archive differs.
#   scripts/reproducible-bundles.sh [PRESET...]
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release windows)
commit_time=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
unset SOURCE_DATE_EPOCH
pack() {  # BUILD_FOLDER OUTPUT_FOLDER
  SOURCE_DATE_EPOCH=$commit_time cpack --config "$1/CPackConfig.cmake" -B "$2" >/dev/null
  if [ -f "$1/CPackDebianConfig.cmake" ]; then
    SOURCE_DATE_EPOCH=$commit_time cpack --config "$1/CPackDebianConfig.cmake" -B "$2" >/dev/null
  fi
}

work=$(mktemp -d -t zqw-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The copy: the tracked files of the working tree, under a path of another length.
copy="$work/a-second-clone/ZQWFormattingAPI"
mkdir -p "$copy"
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy"

shipped=(--target zqw_shipped_files)
status=0
for preset in "${presets[@]}"; do
  echo "=== $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" "${shipped[@]}" >/dev/null
  pack "build/$preset" "$work/first/$preset"
  (cd "$copy" && cmake --preset "$preset" -DZQW_BUILD_TESTS=OFF >/dev/null &&
    cmake --build --preset "$preset" "${shipped[@]}" >/dev/null &&
    pack "build/$preset" "$work/second/$preset")
  for archive in "$work/first/$preset"/*.sha256; do
    name=$(basename "$archive" .sha256)
    if cmp -s "$archive" "$work/second/$preset/$name.sha256"; then
      echo "$preset: $name is the same in both builds ($(cut -d' ' -f1 "$archive"))" >&2
      continue
    fi
    status=1
    echo "$preset: $name differs between the two builds; its differing entries:" >&2
    for build in first second; do
      mkdir -p "$work/unpacked/$build/$preset"
      (cd "$work/unpacked/$build/$preset" && cmake -E tar xf "$work/$build/$preset/$name")
    done
    diff -rq "$work/unpacked/first/$preset" "$work/unpacked/second/$preset" >&2 || true
  done
done
exit $status
