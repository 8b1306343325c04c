#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the plug-in:
# the Linux toolchain and test libraries, the 32-bit mingw-w64 cross compiler
# and wine to run the Windows build. Installs nothing that is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev lld tzdata
  libgtest-dev googletest libbenchmark-dev valgrind
  g++-mingw-w64-i686 mingw-w64-tools
  wine wine32:i386
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
