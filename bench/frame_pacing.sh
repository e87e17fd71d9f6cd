#!/usr/bin/env bash
# Frame pacing of Canvas::flip(1) on both headless servers, each started for
# the run: Xvfb at 60 Hz, and Xorg's dummy driver switched to its 75 Hz mode
# with Present ticking at 75 Hz.
#
#   bench/frame_pacing.sh BUILD_DIR [frames] [high|normal]
#
# BUILD_DIR is a build configured with -DFOVIX_BUILD_BENCH=ON.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: frame_pacing.sh BUILD_DIR [frames] [high|normal]}
frames=${2:-600}
priority=${3:-high}
program=$build/bench/frame_pacing
run=$here/../tests/support/xserver-run
[ -x "$program" ] || { echo "frame_pacing.sh: $program not built (FOVIX_BUILD_BENCH=ON)" >&2; exit 2; }

echo "== Xvfb, 60 Hz"
"$run" xvfb -- "$program" --frames "$frames" --priority "$priority"
echo "== Xorg dummy driver, 1024x768 at 75 Hz"
"$run" xorg --fps 75 -- "$program" --frames "$frames" --priority "$priority" --mode 1024x768@75
