# Shared by the standalone start scripts (sourced): runs the program given as
# the script's first argument in a scratch home under a display, and stops it.
set -euo pipefail
app="$1"
if [ -z "${DISPLAY:-}" ]; then
  echo "no display; run under xvfb-run" >&2
  exit 1
fi

home="$(mktemp -d)"
pid=""
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; rm -rf "$home"' EXIT

start_program() {
  HOME="$home" "$app" > "$home/out.txt" 2> "$home/err.txt" &
  pid=$!
}

# Waits while the program runs, up to $1 polls of 0.2 s.
wait_while_running() {
  for _ in $(seq "$1"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
}

# Fails the script when the program has already ended; otherwise stops it.
stop_running_program() {
  if ! kill -0 "$pid" 2>/dev/null; then
    local status=0
    wait "$pid" || status=$?
    echo "the program ended with status $status before it was stopped" >&2
    cat "$home/err.txt" >&2
    exit 1
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

# Waits up to 30 s (a loaded machine starts slowly) for the file to appear;
# returns early when the program has ended.
wait_for_file() {
  for _ in $(seq 150); do
    [ -f "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
}
