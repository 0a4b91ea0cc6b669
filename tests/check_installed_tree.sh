#!/bin/sh
# Installs the build into a staging prefix and uses it as another project
# would, without this source tree: builds the README's example with
# find_package(TavrinSdk) and with pkg-config (from CMake and from the command
# line) and runs it; runs the installed tavrin and the installed Python
# package against the simulated camera.
#   check_installed_tree.sh BUILD SOURCE LIBDIR PYTHONDIR
set -eu
build="$1"
source_dir="$2"
libdir="$3"
pythondir="$4"
work="$build/installed-tree-check"
stage="$work/stage"
rm -rf "$work"
mkdir -p "$work"

cmake --install "$build" --prefix "$stage" >/dev/null
# What the packages and a developer rely on is there.
for file in "include/tavrin/TavrinSdk.h" "include/tavrin/TavrinPlatform.h" \
    "$libdir/libTavrinSdk_USB3_730QV.so" "$libdir/libTavrinSdk_USB3_730QV.so.1" \
    "$libdir/cmake/TavrinSdk/TavrinSdkConfigVersion.cmake" "$libdir/pkgconfig/tavrinsdk.pc" \
    "bin/tavrin" "share/man/man1/tavrin.1.gz" "lib/udev/rules.d/70-tavrin-730qv.rules" \
    "$pythondir/tavrin/__init__.py"; do
    if [ ! -e "$stage/$file" ]; then
        echo "not installed: $file"
        exit 1
    fi
done

# The example is copied out, so that nothing of the source tree is in reach.
mkdir -p "$work/src/consumer"
cp "$source_dir/examples/consumer/CMakeLists.txt" "$work/src/consumer/"
cp "$source_dir/examples/readme_example.c" "$work/src/"
export PKG_CONFIG_PATH="$stage/$libdir/pkgconfig"
cmake -S "$work/src/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$stage" >/dev/null
cmake --build "$work/consumer" >/dev/null
cc -o "$work/readme_example_cc" "$work/src/readme_example.c" \
    $(pkg-config --cflags tavrinsdk) $(pkg-config --libs tavrinsdk)

# Settings of their own, no host disks, the library from the stage alone.
export TAVRIN_REGISTRY="$work/user.reg" TAVRIN_DRIVES= TAVRIN_SIM_CAMERAS=2
unset LD_LIBRARY_PATH TAVRIN_LIBRARY TAVRIN_DISPLAY_MODULE || true
for program in "$work/consumer/readme_example_cmake" "$work/consumer/readme_example_pkgconfig"; do
    "$program" >"$work/example.out"
    if ! ldd "$program" | grep "libTavrinSdk_USB3_730QV.so.1 => $stage/" >/dev/null; then
        echo "$program does not use the staged library"
        exit 1
    fi
done
LD_LIBRARY_PATH="$stage/$libdir" "$work/readme_example_cc" >/dev/null

# The installed program finds the library through its RUNPATH.
"$stage/bin/tavrin" --sim info >"$work/info.out"
grep "Tavrin730QV" "$work/info.out" >/dev/null
ldd "$stage/bin/tavrin" | grep "libTavrinSdk_USB3_730QV.so.1 => $stage/" >/dev/null

# Debian's own Python, whose numpy comes from python3-numpy.
python=python3
if [ -x /usr/bin/python3 ]; then
    python=/usr/bin/python3
fi
LD_LIBRARY_PATH="$stage/$libdir" PYTHONPATH="$stage/$pythondir" PYTHONDONTWRITEBYTECODE=1 \
    "$python" -c "import tavrin; assert tavrin.__file__.startswith('$stage'), tavrin.__file__; \
print(tavrin.list_cameras())" >"$work/python.out"
echo "installed tree works from $stage"
