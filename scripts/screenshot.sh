#!/bin/sh
# Makes the README's screenshot, docs/preview-window.png: `tavrin --sim
# stream` shows its preview window on an X server of its own (Xvfb), and
# the window is captured from the screen while the moving scene streams.
#   scripts/screenshot.sh [build folder]   (default build/release)
# Needs xvfb, x11-apps (xwd), x11-utils (xwininfo) and netpbm.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
work=$(mktemp -d)
server=""
stream=""
cleanup() {
    [ -n "$stream" ] && kill "$stream" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd writes the display number the server took.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

TAVRIN_REGISTRY="$work/user.reg" TAVRIN_DRIVES= TAVRIN_SIM_SCENE=moving \
    "$build/tavrin" --sim stream --frames 2000 >"$work/stream.log" 2>&1 &
stream=$!
window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Active Window"/ {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "the preview window did not appear" >&2
    cat "$work/server.log" "$work/stream.log" >&2
    exit 1
fi
sleep 2
mkdir -p "$root/docs"
xwd -id "$window" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$root/docs/preview-window.png"
echo "wrote docs/preview-window.png ($(xwininfo -id "$window" | awk '/Width|Height/ {printf "%s ", $2}')pixels)"
