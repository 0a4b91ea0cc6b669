#!/bin/sh
# Builds the fuzzers (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each from its seed
# corpus in fuzz/corpus/<name> for a bounded time.
#   scripts/fuzz.sh              every fuzzer for 60 seconds
#   scripts/fuzz.sh 3600         every fuzzer for an hour
#   scripts/fuzz.sh 600 exports_fuzzer    one fuzzer
# Inputs that the runs find worth keeping go to build/fuzz/corpus/<name>
# (the committed corpus is only read); an input that fails is written to
# build/fuzz/artifacts/ and the script stops with its name.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
if [ $# -gt 0 ]; then
    shift
fi
"$root/scripts/setup.sh"

build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_C_FLAGS="-O1" -DTAVRIN_FUZZ=ON \
    -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF >/dev/null
fuzzers="$*"
if [ -z "$fuzzers" ]; then
    for source in "$root"/fuzz/*_fuzzer.cpp; do
        fuzzers="$fuzzers $(basename "$source" .cpp)"
    done
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The fuzzers never read the user's settings, the machine's disks or display.
unset TAVRIN_SIM_CAMERAS TAVRIN_DRIVES TAVRIN_SIM_SCENE DISPLAY || true
# The exports fuzzer saves settings, stills and recordings for every input:
# in memory where the machine has a tmpfs, so that their flushes cost nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
mkdir -p "$build/artifacts"
for fuzzer in $fuzzers; do
    name=${fuzzer%_fuzzer}
    work="$build/corpus/$name"
    mkdir -p "$work"
    export TAVRIN_REGISTRY="$build/registry-$name/user.reg"
    echo "fuzzing $name for $seconds seconds"
    if ! (cd "$build" && "$build/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=60 \
            -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
            -artifact_prefix="$build/artifacts/$name-" "$work" "$root/fuzz/corpus/$name" \
            >"$build/$name.log" 2>&1); then
        tail -n 60 "$build/$name.log"
        echo "the $name fuzzer failed: see $build/$name.log and $build/artifacts/" >&2
        exit 1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$build/$name.log" || true
done
echo "fuzzing passed"
