#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan in build-test/
# and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELVANE_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DBRELVANE_BENCH=OFF
cmake --build build-test -j "$jobs"

# Some tests provoke failing allocations on purpose; the program survives them by design.
# Freed small blocks stay with the allocator instead of going back to the system between tests:
# giving them back and faulting them in again cost a fifth of the tests' CPU time, and checks
# nothing (the quarantine that catches use after free is unchanged).
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=1:abort_on_error=0:allocator_release_to_os_interval_ms=-1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 600
