#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then
# configures and builds it in ./build. Called by demo.sh and test.sh;
# "--packages-only" stops after the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev
  libfreetype-dev libharfbuzz-dev zlib1g-dev libpcre2-dev
  hershey-fonts-data wamerican wbritish wamerican-small wbritish-small
  fonts-dkg-handwriting fonts-breip fonts-dancingscript
  libjemalloc-dev
  libgtest-dev libgmock-dev qpdf poppler-utils python3-fitz
  libcpp-httplib-dev nlohmann-json3-dev chromium
  clang libclang-rt-14-dev zlib1g-dev
  ninja-build lld
)
# The browser tests run on Node.js, and npm installs the handwriting reader's
# runtime and network (platform/ink/engine/packages) and the browser tests'
# packages (tests/web) into the build folder when it is configured; a
# machine that has its own node keeps it.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = --packages-only ] && exit 0

BUILD_DIR=${SCRIBOVA_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${SCRIBOVA_BUILD_TYPE:-Release} ${SCRIBOVA_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
