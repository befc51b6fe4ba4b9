#!/usr/bin/env bash
# Builds the unit and platform tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into DIR and runs them. Any report of either
# sanitizer (a memory error, undefined behaviour or a leak) fails its test.
# The Python end-to-end runs are not part of it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: scripts/sanitizers.sh BUILD_DIR}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
# Full stacks also through libraries built without frame pointers
# (fontconfig), so that the suppressions see where a leak comes from.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIBERLUND_WERROR=ON -DTIBERLUND_TESTS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$out" -j"$(nproc)" --target unit_tests platform_tests
ctest --test-dir "$out" --output-on-failure -j"$(nproc)" -L '^(unit|platform)$'
