#!/usr/bin/env bash
# Installs what is missing, builds Release in build/ and starts the program with its arguments.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELVANE_TESTS=OFF
cmake --build build -j "$(nproc)"

if [ -x build/app/brelvane ]; then
  exec build/app/brelvane "$@"
fi
echo "Brelvane: the build did not produce build/app/brelvane." >&2
exit 1
