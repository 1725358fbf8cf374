#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building, running and testing Tarnic needs on Debian 12 (run as root).
# Only packages that are missing are installed, so a prepared machine is left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6svg6 libgl-dev  # Qt Core, Gui, Widgets and D-Bus (the file manager)
  libcurl4-openssl-dev
  libssl-dev  # the page fetch's TLS, and the tests' TLS fronts and certificate authority
  ffmpeg nginx-light
  xdg-utils  # xdg-open, which opens the window's links in the user's browser
  googletest libgtest-dev libgmock-dev
  dbus-daemon  # a message bus of the tests' own, for the file manager's test
  clang libclang-rt-dev  # the sanitized build; libclang-rt brings libFuzzer and the sanitizers
  xvfb xauth
  desktop-file-utils appstream lintian  # the install and package checks
  fonts-liberation fonts-dejavu-extra  # Liberation Sans Narrow is the window's face
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
