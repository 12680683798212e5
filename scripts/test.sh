#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite:
# the normal build first, then the tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600)

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENATIX_SANITIZE=ON -DQUENATIX_BENCH=OFF \
  -DQUENATIX_POCL_CACHE_DIR="$PWD/build/pocl-cache" >/dev/null
cmake --build build-asan -j "$jobs"
# PoCL runs under the sanitizers too, so the OpenCL tests take part. Leak checking stays off: OpenCL
# programs, kernels and queues are cached for the life of the process by design.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest -j "$jobs" --output-on-failure --timeout 900)
