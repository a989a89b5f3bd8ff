#!/usr/bin/env bash
# Builds the engine, effects, processor and editor tests with ThreadSanitizer into
# their own build folder and runs them; any report fails the run.
# Without a display the editor tests run under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PG_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${PG_JOBS:-$(nproc)}"
targets=(engine_tests fx_tests processor_tests editor_tests)

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPG_SANITIZE=thread -DPG_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build_dir" --parallel "$jobs" --target "${targets[@]}"

# halt_on_error makes the first report fail the test that caused it; the
# suppressions file names reports that lie outside this code.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
cd "$build_dir"
# Kernels with more address randomisation than this sanitizer handles get it
# turned off for the run.
no_aslr=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
# Only the targets above are built: the other test executables' placeholders
# are left out, and so is the standalone start test, whose program is not
# built here. The stored-data fuzz test runs on one thread and takes minutes
# under the sanitizer, so it is left to the plain build.
run=(ctest --output-on-failure --parallel "$jobs" --timeout 900 -E "_NOT_BUILT|^StoredDataFuzz\.|^Standalone\.")
if [ -z "${DISPLAY:-}" ]; then
  "${no_aslr[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  "${no_aslr[@]}" "${run[@]}"
fi
