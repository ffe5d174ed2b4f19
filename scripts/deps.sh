#!/usr/bin/env bash
# Installs the Debian packages that build, test and run ZEBO. Idempotent: when every
# package is already there nothing is fetched, otherwise one `apt-get update` and one install.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtdeclarative5-dev qtquickcontrols2-5-dev qtdeclarative5-dev-tools
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
  qml-module-qtquick-controls2 qml-module-qtquick-controls qml-module-qt-labs-settings
  qml-module-qtgraphicaleffects qml-module-qtquick-dialogs qml-module-qttest
  libqt5svg5 qt5-image-formats-plugins
  libtorrent-rasterbar-dev libmpv-dev ffmpeg
  xvfb xauth xdotool libgl1-mesa-dri dbus fonts-nanum
  iproute2 util-linux
  desktop-file-utils appstream libxml2-utils
  zlib1g-dev clang libclang-rt-14-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
