#!/bin/sh
# Makes the README's screenshots in docs/, each on an X server of its own
# (Xvfb), captured from the screen while the simulated camera's moving scene
# streams:
#   preview-window.png       the preview window of `tavrin --sim stream`
#   view-en.png, view-ja.png `tavrin --sim view` in English and Japanese
#   format-dialog-LANG.png, image-dialog-LANG.png, analog-dialog-LANG.png
#                            each settings dialog, opened from the viewer by
#                            its key (F, I, A), in both languages
#   scripts/screenshot.sh [build folder]   (default build/release)
# Needs xvfb, x11-apps (xwd), x11-utils (xwininfo), xdotool and netpbm.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
work=$(mktemp -d)
server=""
program=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$root/docs"

# -displayfd writes the display number the server took.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# Runs the tavrin program in the background with settings of its own (a
# first run's) and the moving scene.
start() {
    rm -f "$work/user.reg"
    TAVRIN_REGISTRY="$work/user.reg" TAVRIN_DRIVES= TAVRIN_SIM_SCENE=moving \
        "$build/tavrin" --sim "$@" >"$work/program.log" 2>&1 &
    program=$!
}

stop() {
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
}

# The id of the first shown top-level window whose title matches the
# pattern (and is not the window given), waiting up to ten seconds.
find_window() {
    pattern=$1
    other=${2:-none}
    for _ in $(seq 100); do
        for id in $(xwininfo -root -children 2>/dev/null | awk -v p="$pattern" '$0 ~ p {print $1}'); do
            if [ "$id" != "$other" ] && xwininfo -id "$id" | grep -q IsViewable; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "no window like '$pattern' appeared" >&2
    cat "$work/server.log" "$work/program.log" >&2
    return 1
}

capture() {
    xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$root/docs/$2"
    echo "wrote docs/$2 ($(xwininfo -id "$1" | awk '/Width|Height/ {printf "%s ", $2}')pixels)"
}

start stream --frames 2000
window=$(find_window '"Active Window"')
sleep 2
capture "$window" preview-window.png
stop

for lang in en ja; do
    start view --lang "$lang" --out "$work"
    window=$(find_window 'tavrin view')
    sleep 2
    capture "$window" "view-$lang.png"
    stop
    for dialog in format:f image:i analog:a; do
        start view --lang "$lang" --out "$work"
        window=$(find_window 'tavrin view')
        sleep 1
        xdotool windowfocus --sync "$window" key "${dialog#*:}"
        opened=$(find_window '"' "$window")
        sleep 1
        capture "$opened" "${dialog%%:*}-dialog-$lang.png"
        stop
    done
done
