#!/usr/bin/env bash
# Sets up, checks the layout of the sources, builds (warnings as errors) and runs every
# test; then builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# unit tests there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/format.sh --check

scripts/build.sh build -DQV_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$jobs"

scripts/build.sh build-asan -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" -L unit
