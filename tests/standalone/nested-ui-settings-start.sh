#!/usr/bin/env bash
# Starts the standalone program in a scratch home whose interface settings file
# is 65,536 "[" (within the size its reader takes). The editor reads the file
# when it is built at start; the program must keep running.
source "$(dirname "${BASH_SOURCE[0]}")/scratch-home-program.sh"

folder="$home/.config/VORSIK Tonefield/Palvern Guitar"
mkdir -p "$folder"
head -c 65536 /dev/zero | tr '\0' '[' > "$folder/ui-settings.json"

start_program
# The editor is built within the first seconds; 6 s leaves room for a loaded machine.
wait_while_running 30
stop_running_program
echo "started with the nested interface settings file"
