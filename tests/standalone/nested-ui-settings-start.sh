#!/usr/bin/env bash
# Starts the standalone program in a scratch home whose interface settings file
# is 65,536 "[" (within the size its reader takes). The editor reads the file
# when it is built at start; the program must keep running.
set -euo pipefail
app="$1"
if [ -z "${DISPLAY:-}" ]; then
  echo "no display; run under xvfb-run" >&2
  exit 1
fi

home="$(mktemp -d)"
pid=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$home"' EXIT
folder="$home/.config/VORSIK Tonefield/Palvern Guitar"
mkdir -p "$folder"
head -c 65536 /dev/zero | tr '\0' '[' > "$folder/ui-settings.json"

HOME="$home" "$app" > "$home/out.txt" 2> "$home/err.txt" &
pid=$!

# The editor is built within the first seconds; 6 s leaves room for a loaded machine.
for _ in $(seq 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  echo "the program ended with status $status before it was stopped" >&2
  cat "$home/err.txt" >&2
  exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "started with the nested interface settings file"
