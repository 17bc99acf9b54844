#!/usr/bin/env bash
# Installs what building, running and testing need (Debian 12, as root or with sudo).
# Fast when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6webenginecore6-bin qt6-tools-dev qt6-translations-l10n
  libgl1-mesa-dev libgl1-mesa-dri
  libsqlcipher-dev sqlcipher
  freetds-dev
  libzip-dev libxlsxwriter-dev libxml2-dev python3-openpyxl libxml2-utils poppler-utils
  fonts-noto-cjk libjs-chart.js
  xvfb xauth imagemagick xdotool x11-utils openbox
  at-spi2-core python3-pyatspi dbus-x11
  dpkg-dev file lintian appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
