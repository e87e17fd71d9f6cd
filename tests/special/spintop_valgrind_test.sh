#!/usr/bin/env bash
# Spintop under valgrind's memcheck on the current display (a test's own Xvfb):
# it runs until it has shown at least FRAMES frames with the pointer right of
# the centre, so that the picture turns, then an injected Escape ends it as a
# user would. Fails on any invalid read, write or free, any use of an
# uninitialised value, and any definitely or indirectly lost block; the
# valgrind summary is printed either way.
#
#   spintop_valgrind_test.sh SPINTOP SCREEN_TOOL FRAME_COUNTER SUPPRESSIONS [FRAMES]
#
# FRAME_COUNTER is a library loaded with LD_PRELOAD that writes the number of
# buffer swaps so far into $FOVIX_FRAME_COUNT_FILE.
set -u
program=${1:?usage: spintop_valgrind_test.sh SPINTOP SCREEN_TOOL FRAME_COUNTER SUPPRESSIONS [FRAMES]}
tool=${2:?}
counter=${3:?}
suppressions=${4:?}
frames=${5:-300}
start_limit=600  # seconds until the frames are shown; memcheck runs Mesa's JIT slowly
end_limit=90     # seconds from Escape to the end, leak search included

command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/install-deps --tests)"; exit 1; }

work=$(mktemp -d /tmp/spintop-valgrind.XXXXXX)
spintop=""
cleanup() {
  [ -n "$spintop" ] && kill -KILL "$spintop" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
log=$work/memcheck.log
count=$work/frames
mkdir -p "$work/home"

shown() { cat "$count" 2>/dev/null || echo 0; }
running() { kill -0 "$spintop" 2>/dev/null; }
fail() {
  echo "FAILED: $*"
  echo "---- valgrind log ----"
  cat "$log" 2>/dev/null
  exit 1
}

# Rendering in Spintop's own thread keeps memcheck's serialised threads from
# waiting on llvmpipe's workers.
started=$(date +%s)
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config LP_NUM_THREADS=0 \
FOVIX_FRAME_COUNT_FILE=$count LD_PRELOAD=$counter \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
           --errors-for-leak-kinds=definite,indirect --error-exitcode=99 -s \
           --suppressions="$suppressions" --keep-debuginfo=yes --num-callers=40 \
           --log-file="$log" "$program" &
spintop=$!

moved=0
while [ "$(shown)" -lt "$frames" ]; do
  running || fail "Spintop ended by itself after $(shown) frames"
  [ $(($(date +%s) - started)) -lt $start_limit ] || fail "only $(shown) frames in $start_limit s"
  if [ $moved -eq 0 ] && [ "$(shown)" -gt 0 ]; then
    "$tool" move 50 || fail "the pointer could not be moved"
    moved=1
  fi
  sleep 0.5
done
echo "Spintop showed $(shown) frames under memcheck in $(($(date +%s) - started)) s; pressing Escape."

# Escape again every 30 s while Spintop is still running its frames, should
# the first press not have reached it.
pressed=$(date +%s)
"$tool" escape || fail "Escape could not be pressed"
next_press=$((pressed + 30))
while running && [ $(($(date +%s) - pressed)) -lt $end_limit ]; do
  sleep 0.5
  if [ "$(date +%s)" -ge $next_press ] && ! grep -q "HEAP SUMMARY" "$log"; then
    echo "Spintop still runs $((next_press - pressed)) s after Escape; pressing it again."
    "$tool" escape
    next_press=$((next_press + 30))
  fi
done
running && fail "Spintop did not end within $end_limit s of Escape"
status=0
wait "$spintop" || status=$?
spintop=""
echo "Spintop ended with status $status after $(shown) frames, $(($(date +%s) - started)) s in all."

echo "---- valgrind summary ----"
# (-s prints the error summary twice.)
grep -E "^==[0-9]+== +(HEAP SUMMARY|in use at exit|total heap usage|LEAK SUMMARY|definitely lost:|indirectly lost:|possibly lost:|still reachable:|suppressed:|All heap blocks were freed|ERROR SUMMARY)" "$log" | uniq
echo "---- suppressions used (tests/hardening/valgrind.supp) ----"
grep -E "used_suppression" "$log" || echo "none"

[ "$status" -ne 99 ] || fail "memcheck found errors (status 99)"
[ "$status" -eq 0 ] || fail "Spintop ended with status $status"
grep -q "ERROR SUMMARY: 0 errors" "$log" || fail "the error summary is not clean"
if grep -qE "(definitely|indirectly) lost: [1-9]" "$log"; then
  fail "memory was lost"
fi
grep -qE "LEAK SUMMARY|All heap blocks were freed" "$log" || fail "the leak search did not run"
echo "memcheck: no invalid access, no uninitialised use, no definite or indirect leak"
