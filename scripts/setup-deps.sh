#!/usr/bin/env bash
# Installs every Debian package the build needs. Idempotent: does nothing when all are present.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  libbullet-dev liblua5.4-dev libprotobuf-dev protobuf-compiler liblz4-dev libasio-dev
  nlohmann-json3-dev libglm-dev libcurl4-openssl-dev libfmt-dev libzip-dev libstb-dev libutfcpp-dev libssl-dev libcli11-dev
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  lua-cjson lua-lpeg lua-socket
  valgrind
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
