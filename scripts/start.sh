#!/usr/bin/env bash
# Installs what is missing, builds Korvalen and starts it in the current desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF >/dev/null
# Everything `cmake --install build-release` and cpack take from it: both programs and the icons.
cmake --build build-release
exec build-release/korvalen
