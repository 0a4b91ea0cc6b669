#!/bin/sh
# Makes the Debian packages from a built tree, checks them with lintian,
# installs them into this system and uses them as a developer and a user
# would, without the source tree: builds the README's example with
# find_package and pkg-config and runs it, runs the installed tavrin, the
# Python package and the GStreamer element; then removes them again.
# Needs root (it installs packages).
#   check_debian_packages.sh BUILD SOURCE
set -eu
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
packages="$build/packages"
work=$(mktemp -d)
names=""
cleanup() {
    if [ -n "$names" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $names >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
# Errors and warnings fail.
lintian_status=0
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$packages"/*.deb \
    >"$work/lintian.out" 2>&1 || lintian_status=$?
grep -v "running with root privileges" "$work/lintian.out" || true
if [ "$lintian_status" != 0 ]; then
    echo "lintian found faults in the packages"
    exit 1
fi

for deb in "$packages"/*.deb; do
    names="$names $(dpkg-deb -f "$deb" Package)"
done
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "$packages"/*.deb >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }

export TAVRIN_REGISTRY="$work/user.reg" TAVRIN_DRIVES= TAVRIN_SIM_CAMERAS=2
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH TAVRIN_LIBRARY TAVRIN_DISPLAY_MODULE \
    GST_PLUGIN_PATH || true

mkdir -p "$work/src/consumer"
cp "$source_dir/examples/consumer/CMakeLists.txt" "$work/src/consumer/"
cp "$source_dir/examples/readme_example.c" "$work/src/"
cmake -S "$work/src/consumer" -B "$work/consumer" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/readme_example_cmake" >/dev/null
"$work/consumer/readme_example_pkgconfig" >/dev/null
cc -o "$work/readme_example_cc" "$work/src/readme_example.c" $(pkg-config --cflags --libs tavrinsdk)
"$work/readme_example_cc" >/dev/null

tavrin --sim info | grep Tavrin730QV >/dev/null
dpkg-deb -c "$packages"/tavrin-tools_*.deb | grep "/usr/share/man/man1/tavrin.1.gz" >/dev/null
test -f /usr/lib/udev/rules.d/70-tavrin-730qv.rules
# The doctor finds the installed library, its display module and the rule.
TAVRIN_DISPLAY_MODULE= tavrin doctor >"$work/doctor.out" || true
for expected in "/usr/lib/.*/libTavrinSdk_USB3_730QV.so.1.0.0" \
    "/usr/lib/.*/libTavrinSdk_USB3_730QV-display.so.1.0.0 loads" \
    "70-tavrin-730qv.rules is installed"; do
    grep "$expected" "$work/doctor.out" >/dev/null || { cat "$work/doctor.out"; exit 1; }
done
/usr/bin/python3 -c "import tavrin; assert tavrin.__file__.startswith('/usr/lib/python3/'); \
assert tavrin.list_cameras()" >/dev/null
GST_REGISTRY="$work/gst-registry.bin" gst-inspect-1.0 tavrinsrc >/dev/null

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $names >/dev/null
names=""
if [ -e /usr/lib/udev/rules.d/70-tavrin-730qv.rules ] || [ -e /usr/bin/tavrin ] ||
    [ -e /usr/include/tavrin/TavrinSdk.h ]; then
    echo "files left behind after the packages were removed"
    exit 1
fi
echo "Debian packages: lintian clean, installed, used and removed"
