#!/usr/bin/env bash
# Installs what is missing, builds, and starts the standalone instrument.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --target PalvernGuitar_Standalone
exec "${PG_BUILD_DIR:-$root/build}/PalvernGuitar_artefacts/Release/Standalone/Palvern Guitar" "$@"
