#!/usr/bin/env bash
# Sets up the machine, builds the project and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
export POCL_CACHE_DIR="$PWD/build/pocl-cache"
./build/apps/quenatix_main "$@"
