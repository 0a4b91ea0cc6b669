#!/bin/sh
# Builds the SDK and runs every test.
#   scripts/test.sh                      optimised build, then every fuzzer
#                                        for a minute (TAVRIN_FUZZ_SECONDS)
#   scripts/test.sh --sanitize address   AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/test.sh --sanitize thread    ThreadSanitizer
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
    sanitize="$2"
fi
"$root/scripts/setup.sh"

jobs=$(nproc)
if [ -z "$sanitize" ]; then
    build="$root/build/release"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    build="$root/build/$sanitize"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" \
        -DCMAKE_C_FLAGS="-O1 -g" -DTAVRIN_SANITIZE="$sanitize" -DTAVRIN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/leak_suppressions.txt"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/thread_suppressions.txt"
# Tests never read the user's settings or the machine's disks.
export TAVRIN_REGISTRY="$build/test-registry/user.reg"
unset TAVRIN_SIM_CAMERAS TAVRIN_DRIVES || true

runner=""
if [ "$sanitize" = "thread" ] && command -v setarch >/dev/null; then
    # The thread sanitizer needs the classic address-space layout.
    runner="setarch $(uname -m) -R"
fi
cd "$build"
$runner ctest --output-on-failure -j "$jobs"

# The Debian packages of the optimised build: made, checked with lintian,
# installed, used and removed again. Installing needs root.
if [ -z "$sanitize" ]; then
    if [ "$(id -u)" = 0 ]; then
        "$root/tests/check_debian_packages.sh" "$build" "$root"
    else
        echo "Debian packages not checked: installing them needs root"
    fi
    # Each fuzzer for a bounded time from its corpus.
    "$root/scripts/fuzz.sh" "${TAVRIN_FUZZ_SECONDS:-60}"
fi
