#!/usr/bin/env bash
# Main job: install what is missing, build the libraries in release mode,
# install them (with their CMake package) and run the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

PREFIX="${PREFIX:-/usr/local}"
BUILD_DIR="${BUILD_DIR:-build-release}"
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)

cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DKAV_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
cmake --install "$BUILD_DIR"
# The example host on its sample document: the SUMO file set goes to
# $BUILD_DIR/kavrela-demo-sumo, then SUMO simulates ten minutes of it.
if [ -x "$BUILD_DIR/examples/kavrela-demo" ]; then
  if [ -z "${SUMO_HOME:-}" ] && [ -d /usr/share/sumo ]; then
    export SUMO_HOME=/usr/share/sumo
  fi
  "$BUILD_DIR/examples/kavrela-demo" -o "$BUILD_DIR/kavrela-demo-sumo" --time 600
fi
