#!/usr/bin/env bash
# Starts the standalone program on saved settings whose state holds a cabinet
# response that trapped the WAV reader (65 bits per sample, a rate of
# 0xFFFFFFFF, a byte rate of 0x80000000): the program must keep running. The
# settings come from a first run of the program in the scratch home, with the
# response put into its saved state.
source "$(dirname "${BASH_SOURCE[0]}")/scratch-home-program.sh"

settings="$home/.config/Palvern Guitar.settings"
# The first run saves its state when it is asked to end (once it has ended).
# One asked before it has set up its signal handling ends without saving: it
# is asked again, later.
for polls in 10 25 50; do
  start_program
  wait_while_running "$polls"
  stop_running_program
  grep -q 'name="filterState"' "$settings" 2>/dev/null && break
done
grep -q 'name="filterState"' "$settings" || { echo "the first run saved no state" >&2; exit 1; }

python3 - "$settings" <<'PY'
import re, struct, sys
import xml.etree.ElementTree as ET

TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

def decode(text):  # the framework's MemoryBlock base-64 form: "<bytes>.<6 bits a character, low bits first>"
    size, chars = text.split(".", 1)
    x = 0
    for i, c in enumerate(chars):
        x |= TABLE.index(c) << (6 * i)
    return (x & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), "little")

def encode(data):
    x = int.from_bytes(data, "little")
    return "%d." % len(data) + "".join(TABLE[(x >> (6 * i)) & 63] for i in range(((len(data) << 3) + 5) // 6))

def chunk(kind, body):
    return kind + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

fmt = struct.pack("<HHIIHH", 1, 1, 0xFFFFFFFF, 0x80000000, 2, 65)
wave = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", bytes(960))
response = b"RIFF" + struct.pack("<I", len(wave)) + wave

path = sys.argv[1]
settings = ET.parse(path)
value = next(v for v in settings.getroot() if v.get("name") == "filterState")
state = decode(value.get("val"))
magic, length = struct.unpack("<II", state[:8])
assert magic == 0x21324356, "not a saved state"
text = state[8:8 + length].rstrip(b"\0").decode("utf-8")
text, n = re.subn(r'cabinetData="[^"]*"', 'cabinetData="%s"' % encode(response), text)
assert n == 1, "the saved state holds no cabinet"
body = text.encode("utf-8")  # the framework's layout: magic, text length, text, a terminating zero
value.set("val", encode(struct.pack("<II", magic, len(body)) + body + b"\0"))
settings.write(path, encoding="UTF-8", xml_declaration=True)
PY

start_program
# 6 s to start (and, before the decoder checked these fields, to trap).
wait_while_running 30
stop_running_program
echo "started on a saved state holding the trapping response"
