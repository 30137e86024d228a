#!/usr/bin/env bash
# Installs what is missing, builds the plain and the sanitizer configurations
# and runs every test in both. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

run_config() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --timeout 300
}

echo "== plain build (Debug)"
run_config build/debug -DCMAKE_BUILD_TYPE=Debug -DQ7_BUILD_BENCH=OFF

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_config build/asan -DCMAKE_BUILD_TYPE=Debug -DQ7_SANITIZE=ON -DQ7_BUILD_BENCH=OFF

echo "== benchmarks build"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQ7_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs"
