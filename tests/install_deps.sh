#!/usr/bin/env bash
# Installs, on Debian or Ubuntu, the packages that building TARVIK and running every test need,
# when any of them is missing. Needs root (or sudo) only when something must be installed.
set -euo pipefail

packages=(
  cmake
  g++
  make
  libgtest-dev
  clang-14
  libclang-rt-14-dev
  sdcc-ucsim
  srecord
)

if ! command -v dpkg-query >/dev/null; then
  echo "not a Debian system: make sure these (or their equivalents) are installed: ${packages[*]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" ]]; then missing+=("$package"); fi
done
((${#missing[@]} == 0)) && exit 0

echo "installing: ${missing[*]}"
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
if [[ "$(id -u)" != 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "missing packages; install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  apt=(sudo "${apt[@]}")
fi
"${apt[@]}" update </dev/null
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
