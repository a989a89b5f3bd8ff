#!/usr/bin/env bash
# Starts the standalone program with a settings file nested 200,000 elements deep
# in a scratch home. The program must keep running (not crash while reading it),
# move the file aside with ".bad" appended and say so in its log.
source "$(dirname "${BASH_SOURCE[0]}")/scratch-home-program.sh"

mkdir -p "$home/.config"
settings="$home/.config/Palvern Guitar.settings"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'
  awk 'BEGIN { for (i = 0; i < 200000; ++i) printf "<a>"; for (i = 0; i < 200000; ++i) printf "</a>" }'
  printf '</PROPERTIES>\n'
} > "$settings"

start_program
# The file moved aside, then 2 s more in which the program must keep running.
wait_for_file "$settings.bad"
sleep 2
stop_running_program
[ -f "$settings.bad" ] || { echo "the settings file was not moved aside" >&2; exit 1; }
grep -q "moved it to \"$settings.bad\"" "$home/out.txt" "$home/err.txt" \
  || { echo "the log does not say the file was moved" >&2; exit 1; }
echo "started with defaults; the unsafe file is at $settings.bad"
