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

# The tests are built optimised, as the libraries ship (Qt's release
# definitions, -O1 so that the sanitizers keep their precision), but with
# assertions on.
cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DKAV_SANITIZE=ON -DKAV_BUILD_TESTS=ON
cmake --build "$BUILD_DIR" --parallel "$JOBS"
cd "$BUILD_DIR"
set +e
ctest --output-on-failure --parallel "$JOBS" "$@"
rc=$?
set -e
if [ "$rc" -ne 0 ]; then
  # The failing lines again, at the end, where a long log is easiest to read.
  echo "== failures =="
  grep -h -A3 -E '^(FAIL!|XPASS|QFATAL)|ERROR: (Address|Leak)Sanitizer|runtime error:|^FAILED: ' \
    Testing/Temporary/LastTest*.log 2>/dev/null | head -n 200 || true
fi
exit "$rc"
