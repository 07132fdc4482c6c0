#!/usr/bin/env bash
# Installs the Debian packages Velmoran builds with; with --tests also those its tests need.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source
    libcurl4-openssl-dev libfreetype-dev libpng-dev libjpeg-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcb1-dev
    liblilv-dev lv2-dev lilv-utils
)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev sordi xvfb xauth midicsv libxtst-dev)
    # Real hosts the plug-in is tested in, a JACK server for them and our JACK clients; suil
    # needs the Qt X11 extras to embed the editor in jalv's Qt host.
    packages+=(jackd2 libjack-jackd2-dev jalv ardour libqt5x11extras5)
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
