#!/usr/bin/env bash
# Installs what building, playing and testing zorva need on Debian 12, when it is missing.
# Sourced by tools/play and tools/test.
set -euo pipefail

zorva_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libabsl-dev
  xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core
  desktop-file-utils appstream dpkg-dev debhelper git file groff-base lintian devscripts
  dbus-daemon
  at-spi2-core dbus-x11 python3-pyatspi acl
  orca brltty python3-brlapi
  fuse3 libfuse3-dev
)

zorva_install_missing() {
  local missing=()
  for package in "${zorva_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

zorva_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zorva_jobs=$(nproc)

# Configures and builds one build folder: zorva_build DIR [cmake options...]
zorva_build() {
  local dir=$1
  shift
  cmake -S "$zorva_root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$zorva_jobs"
}
