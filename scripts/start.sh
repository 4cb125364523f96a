#!/usr/bin/env bash
# Installs what is missing, builds Korvalen and starts it in the current desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build build-release --target korvalen
exec build-release/korvalen
