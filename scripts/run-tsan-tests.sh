#!/usr/bin/env bash
# Builds the core's test programs with ThreadSanitizer into ${BUILD_DIR:-build-tsan} (optimised
# lightly, line tables only, without the benchmarks) and runs them headless. Qt is not instrumented,
# so a hand-over through its queues (a posted or blocking call) looks like a race: such reports are
# counted apart; scripts/tsan-suppressions.txt names the C library's own. Every other report is
# printed by its summary line; the full reports are in <build dir>/tsan-<program>.log.<pid>. Fails
# when a test fails or such another report is made.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${BUILD_DIR:-build-tsan}
programs=(platform_tests model_tests engines_tests)
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DQUIVANE_BUILD_BENCH=OFF
fi
cmake --build "$build_dir" --target "${programs[@]}" -- -j "${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
status=0
for program in "${programs[@]}"; do
  log=$PWD/$build_dir/tsan-$program.log
  rm -f "$log".*
  TSAN_OPTIONS="halt_on_error=0 exitcode=0 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-suppressions.txt log_path=$log" \
    "$build_dir/tests/$program" --gtest_brief=1 || status=1
  # The two access stacks of each report end where its location or threads are told.
  { cat "$log".* 2>/dev/null || true; } | awk -v program="$program" '
    /^WARNING: ThreadSanitizer/ { inReport = 1; inAccess = 1; viaQt = 0; reports++; next }
    inReport && /^(  Location is|  Thread T|  Mutex M|  As if synchronized)/ { inAccess = 0 }
    inReport && inAccess && /QObject::event|sendPostedEvents|invokeMethod|QMetaObject|postToMain|libQt6/ { viaQt = 1 }
    inReport && /^SUMMARY: ThreadSanitizer/ {
      inReport = 0
      if (viaQt) { throughQt++ } else { own++; print "  " $0 }
    }
    END { printf "%s: %d ThreadSanitizer reports, %d through Qt'"'"'s queues, %d others\n", program, reports, throughQt, own
          exit own > 0 }' || status=1
done
exit $status
