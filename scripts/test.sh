#!/usr/bin/env bash
# Whole test suite: install what is missing, build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and run every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD_DIR="${BUILD_DIR:-build-test}"
JOBS="${JOBS:-$(nproc)}"
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)

cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DKAV_SANITIZE=ON -DKAV_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" --parallel "$JOBS"
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$JOBS" "$@"
