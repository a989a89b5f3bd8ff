#!/usr/bin/env bash
# Starts the standalone program in a scratch home whose settings file holds a
# saved state of a newer version, which the program refuses. The settings file
# must be moved aside with ".refused" appended, byte for byte, the log must say
# why and where, and after the program has quit the copy must be unchanged next
# to the new settings file it saved.
source "$(dirname "${BASH_SOURCE[0]}")/scratch-home-program.sh"

# The framework's memory-block text: the byte count, ".", then each 6 bits
# (least significant first) as a character of its own alphabet.
memory_block_text() {
  od -An -v -tu1 | awk '
    BEGIN { alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+" }
    { for (i = 1; i <= NF; ++i) bytes[n++] = $i }
    END {
      out = n "."
      chars = int((n * 8 + 5) / 6)
      for (c = 0; c < chars; ++c) {
        v = 0
        for (b = 0; b < 6; ++b) {
          bit = c * 6 + b
          if (bit < n * 8 && int(bytes[int(bit / 8)] / 2 ^ (bit % 8)) % 2 == 1) v += 2 ^ b
        }
        out = out substr(alphabet, v + 1, 1)
      }
      print out
    }'
}

# The processor's state block: "VC2!", the text's length (32 bits, little
# endian), the XML text and a zero byte.
xml='<PVMS_STATE version="12"/>'
state_text="$( { printf 'VC2!'; printf '%08x' "$(( ${#xml} + 1 ))" | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/' | xargs -0 printf; printf '%s\0' "$xml"; } | memory_block_text)"

mkdir -p "$home/.config"
settings="$home/.config/Palvern Guitar.settings"
cat > "$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="filterState" val="$state_text"/>
</PROPERTIES>
XML
cp "$settings" "$home/original.settings"

start_program
wait_for_file "$settings.refused"
stop_running_program
[ -f "$settings.refused" ] || { echo "the settings file holding the refused state was not moved aside" >&2; exit 1; }
cmp -s "$settings.refused" "$home/original.settings" || { echo "the moved-aside copy differs from the file" >&2; exit 1; }
grep -q "Unsupported state version. Moved the file to \"$settings.refused\"" "$home/out.txt" "$home/err.txt" \
  || { echo "the log does not say why and where the file was moved" >&2; exit 1; }
grep -q 'name="filterState"' "$settings" || { echo "the program did not save its settings at the end" >&2; exit 1; }
echo "the refused state is kept at $settings.refused"
