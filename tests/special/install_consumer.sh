#!/usr/bin/env bash
# Installs the built library into a temporary prefix, checks its headers
# (install_headers.sh), builds a separate project with find_package(Fovix) and
# with pkg-config, and checks how both end.
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$source/tests/special/install_headers.sh" "$work/prefix" "$source" "${CXX:-c++}"
# The display guardian, a program of its own, is installed with the library.
guardian="$work/prefix/libexec/fovix/fovix-display-guardian"
[ -x "$guardian" ] || { echo "no display guardian at $guardian"; exit 1; }
status=0
"$guardian" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || { echo "the display guardian run by hand exited with $status, not 2"; exit 1; }
cmake -S "$source/tests/consumer" -B "$work/consumer" -G Ninja \
      -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/consumer" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

expect() {
  local program=$1 output status
  set +e
  output=$("$program")
  status=$?
  set -e
  [ "$output" = $'draw 1\nLab::Trial [ARGUMENT ERROR] trial count must be positive.' ] ||
    { echo "$program printed: $output"; exit 1; }
  [ "$status" -eq 1 ] || { echo "$program exited with $status"; exit 1; }
}
expect "$work/consumer/consumer"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
g++ -std=c++17 "$source/tests/consumer/consumer.cpp" -o "$work/consumer-pc" \
    $(pkg-config --cflags --libs fovix)
expect "$work/consumer-pc"
echo "installed Fovix builds and runs a consumer with CMake and with pkg-config"
