#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tambrix need; only the missing
# ones, so a second run is quick. Needs root or sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
    libgtest-dev libgmock-dev libbenchmark-dev
    liblzma-dev libcli11-dev nlohmann-json3-dev
    clang clang-format libclang-rt-14-dev
    xvfb xauth imagemagick time valgrind hyperfine
    lintian desktop-file-utils appstream file
    g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev xdotool openbox
    qt6-wayland patchelf
    dbus at-spi2-core python3-pyatspi
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
    sudo=(sudo)
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
