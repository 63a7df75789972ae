#!/usr/bin/env bash
# Installs the Debian packages the build, the tests (trash-cli, the Trash's neighbour they read and
# write with), the application and the CI checks (the install check's validators, the format
# check's git-clang-format) need, when any is missing: as root, or
# through sudo. Without either it names the command to run as root and fails.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins libgl-dev libxkbcommon-dev
  libgtest-dev googletest
  libicu-dev
  fonts-material-design-icons-iconfont
  desktop-file-utils appstream
  clang-format
  trash-cli
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "setup: missing Debian packages: ${missing[*]}" >&2
      echo "setup: installing them needs root, and sudo is not installed. As root (for example after 'su -'), run" >&2
      echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      echo "setup: then run this script again." >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # apt's own progress shows, so a long install on a fresh machine is seen to advance.
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
