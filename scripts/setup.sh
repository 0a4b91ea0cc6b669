#!/bin/sh
# Installs the Debian 12 packages the build needs, only those that are missing.
set -eu
# The Python packages run the Python package's tests and install it offline.
# GStreamer builds the tavrinsrc plugin; its tests and the README's pipelines
# use GStreamer's programs and plugins (bayer2rgb is in -bad, x264enc in
# -ugly, the X11 video sinks that autovideosink picks in -x). The xcb and
# xkbcommon packages build the display module, which paints the dialogs'
# controls with cairo and pango in the DejaVu and IPA Gothic fonts (the
# latter for Japanese, far smaller than the big CJK collections); Xvfb gives
# the display tests, the benchmarks and the display pipeline an X server of
# their own, and x11-apps, x11-utils, xdotool and netpbm let
# scripts/screenshot.sh capture the screen and type at the viewer. libfuse3
# builds the camera emulator, which serves the camera's disk as a file; fuse3
# brings fusermount3, which mounts it for a user other than root.
# dpkg-dev (dpkg-shlibdeps), file and lintian make and check the Debian packages.
# clang with its runtime libraries (libFuzzer and the sanitizers) builds the
# fuzzers of scripts/fuzz.sh.
packages="g++ cmake make binutils pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libjpeg62-turbo-dev libpng-dev libtiff-dev zlib1g-dev
          python3-numpy python3-pytest python3-setuptools python3-pip
          libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools
          gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
          gstreamer1.0-plugins-ugly gstreamer1.0-x
          libxcb1-dev libxcb-shm0-dev libxcb-xkb-dev libxcb-xtest0-dev
          libxkbcommon-dev libxkbcommon-x11-dev libcairo2-dev libpango1.0-dev
          fonts-dejavu-core fonts-ipafont-gothic xvfb x11-apps x11-utils xdotool netpbm
          libfuse3-dev fuse3 dpkg-dev file lintian
          clang libclang-rt-14-dev $*"
missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done
if [ -n "$missing" ]; then
    echo "installing:$missing"
    run_as_root=""
    if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then
        run_as_root=sudo
    fi
    $run_as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $run_as_root apt-get install -y -qq --no-install-recommends $missing
fi
