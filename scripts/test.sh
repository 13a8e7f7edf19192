#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the normal build (warnings are errors) and the whole suite;
#   2. the Release build of the libraries and programs (warnings are errors);
#   3. the address/undefined-behaviour sanitizer build (clang) and the whole suite;
#   4. the libFuzzer targets (clang), each for WC_FUZZ_SECONDS on its seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${WC_FUZZ_SECONDS:-30}

"$root/scripts/setup.sh"

echo "== build and test (RelWithDebInfo) =="
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWC_WERROR=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== build (Release, warnings as errors: the libraries and programs) =="
# -O3 brings GCC warnings of its own; the tests and benchmarks are built and
# run in the other builds.
"$root/scripts/build.sh" "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DWC_WERROR=ON -DWC_TESTS=OFF -DWC_BENCH=OFF

echo "== build and test (address and undefined-behaviour sanitizers, clang) =="
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Sanitize -DWC_WERROR=ON -DWC_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$root/scripts/sanitizer/lsan.supp:print_suppressions=0 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"

echo "== fuzz targets (${fuzz_seconds}s each) =="
CC=clang CXX=clang++ WC_TARGET=fuzz_all "$root/scripts/build.sh" "$root/build-fuzz" \
  -DCMAKE_BUILD_TYPE=Debug -DWC_FUZZ=ON -DWC_TESTS=OFF -DWC_BENCH=OFF
"$root/scripts/run-fuzz.sh" "$root/build-fuzz" "$fuzz_seconds"
