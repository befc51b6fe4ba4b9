#!/usr/bin/env bash
# Builds the unit and platform tests with a sanitizer into DIR and runs them:
#   address  AddressSanitizer and UndefinedBehaviorSanitizer: any memory
#            error, undefined behaviour or leak fails its test;
#   thread   ThreadSanitizer: any data race, lock-order inversion or call
#            unsafe in a signal handler fails its test.
# Each kind needs a build dir of its own. The Python end-to-end runs are not
# part of it.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: scripts/sanitizers.sh address|thread BUILD_DIR"
kind=${1:?$usage}
out=${2:?$usage}
run=()
case "$kind" in
  address)
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    link="-fsanitize=address,undefined"
    # Full stacks also through libraries built without frame pointers
    # (fontconfig), so that the suppressions see where a leak comes from.
    export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    ;;
  thread)
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    link="-fsanitize=thread"
    # A report does not stop the test, which fails at its end (exit code 66)
    # with its reports printed. A longer history than the default finds the
    # stack of the older of two racing accesses more often.
    export TSAN_OPTIONS="history_size=4:second_deadlock_stack=1"
    # ThreadSanitizer's runtime (GCC 12's) needs the program where it expects
    # it in the address space, and a kernel that randomises mappings over
    # more bits (vm.mmap_rnd_bits above 28) puts libraries elsewhere: it then
    # stops with "unexpected memory mapping". Its programs run without
    # address randomisation, which setarch turns off for them alone (the
    # machine's setting stays as it is). The build runs them too, to list
    # their tests. Where even that is refused (a container's seccomp
    # filter), they run as they are.
    if setarch "$(uname -m)" -R true 2>/dev/null; then
      run=(setarch "$(uname -m)" -R)
    else
      echo "setarch -R is refused here: the tests run with address randomisation" >&2
    fi
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIBERLUND_WERROR=ON -DTIBERLUND_TESTS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
"${run[@]}" cmake --build "$out" -j"$(nproc)" --target unit_tests platform_tests
"${run[@]}" ctest --test-dir "$out" --output-on-failure -j"$(nproc)" -L '^(unit|platform)$'
