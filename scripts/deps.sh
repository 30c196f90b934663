#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; does nothing when all are
# present. Set VANTOREL_FUZZ=1 to add clang for the fuzz targets.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxcb1-dev
  qt6-translations-l10n
  qt6-charts-dev libqt6opengl6-dev
  qt6-svg-dev
  libqt6sql6-mysql libmariadb-dev
  qt6-websockets-dev
  qt6-serialport-dev
  libcurl4-openssl-dev
  qtkeychain-qt6-dev
  mariadb-server mariadb-client
  python3-pyftpdlib
  libbenchmark-dev
  xvfb xauth
  libjs-leaflet chromium
  faketime
  util-linux
)
if [ "${VANTOREL_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "deps.sh: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
