#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
# Safe to run again; uses sudo when not root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libhidapi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-wayland libgl-dev fonts-liberation2 fonts-noto-cjk
  xvfb xdotool x11-utils imagemagick
  dbus-daemon dbus-bin
)
# Extra groups a caller may ask for: "fuzz" brings clang and its runtimes,
# "format" the formatter, "package" what builds the Debian package and checks
# it and its desktop files, "test" the Wayland compositor the end-to-end tests
# run the window under and the fake hidraw node the hidraw tests run the real
# programs against, "kernel" the emulator, kernel and tools the tests of the
# label `kernel` boot a real Linux kernel with (about 400 MB), "tidy" the
# linter scripts/tidy.sh runs.
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang libclang-rt-dev) ;;
    format) packages+=(clang-format) ;;
    tidy) packages+=(clang-tidy) ;;
    test) packages+=(weston umockdev libumockdev-dev at-spi2-core python3-pyatspi) ;;
    kernel) packages+=(qemu-system-x86 linux-image-amd64 busybox-static cpio) ;;
    package) packages+=(dpkg-dev file lintian desktop-file-utils appstream bash-completion) ;;
    *) echo "deps.sh: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
