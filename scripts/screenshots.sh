#!/usr/bin/env bash
# Renders the real editor at 1x into docs/: every page and section, the preset
# browser and the About panel, each in English, Simplified Chinese and Japanese.
# Without a display it runs under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${PG_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" --target editor_screenshots
tool="$build_dir/bench/editor_screenshots"
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$root/docs"
else
  "$tool" "$root/docs"
fi
ls -l "$root"/docs/editor-*.png
