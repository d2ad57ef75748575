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
  clang-format-14
  clang-tidy-14
  libclang-rt-14-dev
  sdcc
  sdcc-ucsim
  srecord
  lighttpd
  chromium
  chromium-driver
  emscripten
  node-acorn
)
# Node.js may come from elsewhere than Debian, with npm inside it: what counts is the command.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

if ! command -v dpkg-query >/dev/null; then
  echo "not a Debian system: make sure these (or their equivalents) are installed: ${packages[*]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" ]]; then missing+=("$package"); fi
done

if ((${#missing[@]} > 0)); then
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
fi

# The online assembler's page: CodeMirror, esbuild and playwright-core from the lock file. The
# browser tests drive Debian's chromium; no browser is downloaded.
web="$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)"
if [[ ! -f "$web/node_modules/.package-lock.json" ||
      "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]]; then
  echo "installing the page's npm packages (npm ci in web/)"
  (cd "$web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund </dev/null)
fi
