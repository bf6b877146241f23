#!/usr/bin/env bash
# Installs the Debian packages Ten Gates builds and tests with (only the missing ones).
set -euo pipefail
PKGS=(build-essential cmake pkg-config libbullet-dev libsdl2-dev libimgui-dev libopenal-dev
      libsqlite3-dev nlohmann-json3-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev
      python3-matplotlib xvfb xauth libgl1-mesa-dri libgl1-mesa-dev libegl-dev fonts-dejavu-core)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
