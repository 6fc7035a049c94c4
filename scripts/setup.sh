#!/usr/bin/env bash
# Installs the Debian packages the build, tests and benchmarks need.
# Idempotent and quiet when everything is already there.
#
#   scripts/setup.sh          what the build, the tests and the benchmarks need
#   scripts/setup.sh fuzz     that and clang with libFuzzer (scripts/fuzz.sh)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libssl-dev libicu-dev libfmt-dev libpugixml-dev nlohmann-json3-dev
  zlib1g-dev libminizip-dev libmspack-dev libsqlite3-dev
  libcurl4-openssl-dev libxml2-dev libcpp-httplib-dev libsecret-1-dev gnome-keyring dbus-daemon
  desktop-file-utils
  libexif-dev libgdk-pixbuf-2.0-dev libcairo2-dev
  tesseract-ocr tesseract-ocr-eng libtesseract-dev libleptonica-dev libpoppler-cpp-dev
)
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
