#!/usr/bin/env bash
# Installs the Debian packages the build and the test suite need.
# Idempotent: when everything is present it prints nothing and changes nothing.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools qtwebengine5-dev libqt5webchannel5-dev
  libboost-dev libproj-dev
  proj-bin proj-data libxml2-utils locales sumo sumo-tools xvfb xauth graphviz python3 openssl
)

missing=()
for p in "${PKGS[@]}"; do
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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
