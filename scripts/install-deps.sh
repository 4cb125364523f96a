#!/usr/bin/env bash
# Installs the Debian packages Korvalen needs to build, run and test. Safe to run again:
# it only calls apt when something is missing.
set -euo pipefail

BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config clang-format ccache lld
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    qt6-webengine-dev qt6-webchannel-dev
    libsqlite3-dev libxcb1-dev libxcb-keysyms1-dev libx11-dev liblz4-dev zlib1g-dev
    xdg-utils dpkg-dev
)
TEST_PACKAGES=(
    libgtest-dev libbenchmark-dev
    xvfb openbox trayer picom xdotool xclip x11-utils x11-xserver-utils imagemagick
    chromium chromium-driver firefox-esr fonts-dejavu-core qt6-declarative-dev
    dbus python3-dbus python3-gi libglib2.0-bin gsettings-desktop-schemas
    gnome-settings-daemon-common
    sway wtype grim qt6-wayland
    appstream desktop-file-utils man-db
)

wanted=("${BUILD_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then wanted+=("${TEST_PACKAGES[@]}"); fi

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
