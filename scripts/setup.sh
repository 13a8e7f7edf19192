#!/usr/bin/env bash
# Installs every Debian package the project needs, once. Quiet when all is there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit-5.1-dev luajit
  libsqlite3-dev zlib1g-dev libssl-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev
  libcurl4-openssl-dev nlohmann-json3-dev libzip-dev
  libsdl2-dev libx11-dev xvfb xauth libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core fonts-wqy-microhei libvorbis-dev
  libasio-dev libcpp-httplib-dev libboost-dev
  libdeflate-dev
  nginx curl
  ccache
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
