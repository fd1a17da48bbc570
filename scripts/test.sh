#!/usr/bin/env bash
# Sets up, builds and runs every test: the formatting check, the suite (warnings are errors here),
# each fuzz target for a bounded time, and the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
# A test that hangs fails after five minutes instead of holding up the whole run.
ctest_args=(--output-on-failure -j"$jobs" --timeout 300)

echo "== Formatting (.clang-format) of the tracked C++ sources"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "== Build and test"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELIN_WERROR=ON > /dev/null
cmake --build build-test -j"$jobs"
(cd build-test && ctest "${ctest_args[@]}")

echo "== Fuzz targets"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DBRELIN_FUZZ=ON -DBRELIN_BUILD_TESTS=OFF \
  -DBRELIN_WERROR=ON \
  > /dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers
fuzz_seconds="${BRELIN_FUZZ_SECONDS:-20}"
for target in hex_field:hex_text sim_grammar:sim_grammar setting_value:setting_value \
              profile:profile; do
  fuzzer="${target%%:*}_fuzzer"
  corpus="${target##*:}"
  # libFuzzer adds what it finds to the first directory: keep the committed seeds as they are.
  mkdir -p "build-fuzz/corpus/$corpus"
  dict=()
  [ -f "fuzz/$corpus.dict" ] && dict=(-dict="fuzz/$corpus.dict")
  build-fuzz/fuzz/"$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "${dict[@]}" "build-fuzz/corpus/$corpus" "fuzz/corpus/$corpus" \
    2> "build-fuzz/$fuzzer.log" || { tail -n 40 "build-fuzz/$fuzzer.log"; exit 1; }
  echo "$fuzzer: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "build-fuzz/$fuzzer.log")"
done

echo "== The suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELIN_SANITIZE=ON -DBRELIN_WERROR=ON \
  > /dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest "${ctest_args[@]}")
