#!/bin/sh
# The exports reach the layers below only through the session: no file of
# src/api includes a header of the device, imaging, display, file, settings or
# dialog layers. (The build enforces every other direction: a layer sees only
# the headers of the layers it links, but the session's own header makes the
# layers it holds visible to whoever includes it.)
set -eu
source_dir="$1"
if grep -n '#include "\(device\|imaging\|display\|fileio\|settings\|dialogs\)/' \
    "$source_dir"/src/api/*; then
    echo "the exports above include a layer below the session"
    exit 1
fi
