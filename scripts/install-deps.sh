#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless runs need,
# skipping the ones already present. Must run as root (or with sudo available).
set -euo pipefail

packages=(
    build-essential cmake make pkg-config ccache git
    juce-modules-source juce-tools
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libgl-dev libcurl4-openssl-dev libflac-dev libvorbis-dev
    lv2-dev lilv-utils jalv jackd2 x11-utils
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth clang-format clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks about real-time priority during installation; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections || true
$SUDO apt-get update -qq || true
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
