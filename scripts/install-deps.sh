#!/usr/bin/env bash
# Installs every package the project needs to build, run and test. Idempotent and quiet when
# everything is already there; uses sudo when not root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite libqt6sql6-psql libgl-dev
    libsodium-dev libsqlite3-dev libzip-dev libxlsxwriter-dev libfreexl-dev libcurl4-openssl-dev libfprint-2-dev libglib2.0-dev
    postgresql postgresql-contrib
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    python3-aiosmtpd python3-pyftpdlib libxml2-utils
    xvfb xauth poppler-utils unzip fonts-dejavu-core fonts-liberation2 ccache
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The distribution's own cluster is not used: tests start a private one.
