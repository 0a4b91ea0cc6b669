#!/bin/sh
# Checks that the shared library needs no library of the display (X11, xcb,
# xkbcommon, cairo, pango), neither directly nor through another one: it
# must load and stream on a machine without them.
set -eu
library="$1"
pattern='libX|libxcb|libxkb|libcairo|libpango|libgdk|libgtk'
status=0
if readelf -d "$library" | grep NEEDED | grep -E "$pattern"; then
    echo "the library names a display library as needed (above)"
    status=1
fi
if ldd "$library" | grep -E "$pattern"; then
    echo "the library loads a display library (above)"
    status=1
fi
[ $status -eq 0 ] && echo "no display library: $(readelf -d "$library" | grep -c NEEDED) needed libraries"
exit $status
