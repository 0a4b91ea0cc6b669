#!/bin/sh
# Builds the SDK and its command-line program, then runs the demonstration
# against the simulated camera: a preview window, frame notifications, a
# still in every format and a two-second AVI recording, written to
# ./tavrin-demo-output. Exits non-zero when any step fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target TavrinSdk_USB3_730QV tavrin
"$build/tavrin" demo "$@"
