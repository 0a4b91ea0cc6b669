#!/bin/sh
# Runs a program against an X server of its own: Xvfb started with
# -displayfd (so that parallel runs never collide on a display number) and
# stopped when the program ends. Exits with the program's status.
#   tests/run_with_xvfb.sh PROGRAM [ARGUMENTS...]
set -eu
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start"
    exit 1
fi
DISPLAY=:$(head -n 1 "$work/display") "$@"
