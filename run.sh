#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, benchmarks or fuzz harnesses) in
# Release in build/ and starts it with its arguments.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

# Configured once: the build reruns cmake by itself when a CMakeLists.txt or a source glob changes.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELVANE_TESTS=OFF -DBRELVANE_BENCH=OFF
fi
cmake --build build -j "$(nproc)" --target brelvane

if [ -x build/app/brelvane ]; then
  exec build/app/brelvane "$@"
fi
echo "Brelvane: the build did not produce build/app/brelvane." >&2
exit 1
