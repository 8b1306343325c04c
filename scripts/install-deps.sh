#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the plug-in:
# the Linux toolchain and test libraries, man (which renders zqwfmt's manual
# page in its test), Debian's Python tools that build and test the
# zqwformatting wheel (its compiled loops, and pandas and Dask for its
# tests), gdb (which reads the debug archive in its test), the
# Debian packages' tools (dpkg-shlibdeps, lintian), the mingw-w64 cross compilers and
# wine (32- and 64-bit) to run the Windows builds, LLVM's llvm-dlltool (with
# clang and lld-link, the DLL's import library in Visual Studio's format and the
# host that checks it), the aarch64 and armhf cross
# compilers (with their sysroots) and qemu's user-mode emulators to run the
# ARM builds. Installs nothing that is already there. The i386 architecture is
# added only when wine32 is missing.
set -euo pipefail

# install-deps.sh [linux]: "linux" leaves out the cross-builds and their emulators.
linux_packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-dev lld tzdata
  libgtest-dev googletest libbenchmark-dev valgrind man-db groff-base
  python3 python3-venv python3-build python3-setuptools python3-wheel python3-pytest mypy
  gdb dpkg-dev lintian
  python3-dev python3-numpy python3-pandas python3-dask python3-distributed
)
cross_packages=(
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools wine wine32:i386 wine64
  g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user llvm
)
packages=("${linux_packages[@]}")
[ "${1:-}" = linux ] || packages+=("${cross_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [[ " ${missing[*]} " == *" wine32:i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
