#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# ThreadSanitizer build of the engine, effects, processor and editor tests
# (scripts/tsan.sh; PG_SKIP_TSAN=1 leaves it out).
# Without a display the tests run under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PG_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$build_dir"
run=(ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}"
else
  "${run[@]}"
fi
if [ "${PG_SKIP_TSAN:-0}" != "1" ]; then
  "$root/scripts/tsan.sh"
fi
