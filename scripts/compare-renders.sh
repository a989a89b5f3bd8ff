#!/usr/bin/env bash
# Renders every factory program through two render_midi builds and compares
# the WAV files bit for bit: the check that a change which should not alter the
# sound (a refactor, a merge of shared maths) leaves every program's output as
# it was. Both builds must run on the same machine.
#
#   scripts/compare-renders.sh BEFORE_RENDER_MIDI [AFTER_RENDER_MIDI] [MIDI_FILE]
#
# AFTER defaults to build/bench/render_midi, MIDI_FILE to tests/data/render-phrase.mid
# (written by scripts/make-render-phrase.py). Exits 0 when all programs match.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
before="${1:?usage: compare-renders.sh BEFORE_RENDER_MIDI [AFTER_RENDER_MIDI] [MIDI_FILE]}"
after="${2:-$root/build/bench/render_midi}"
midi="${3:-$root/tests/data/render-phrase.mid}"
programs="${PG_PROGRAMS:-19}"
rate=48000
block=512
tail=2

for tool in "$before" "$after"; do
  [[ -x "$tool" ]] || { echo "not an executable: $tool" >&2; exit 2; }
done
[[ -f "$midi" ]] || { echo "no MIDI file: $midi" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

different=0
for ((p = 0; p < programs; ++p)); do
  "$before" "$midi" "$work/before-$p.wav" "$rate" "$block" "$tail" "$p" > /dev/null
  "$after" "$midi" "$work/after-$p.wav" "$rate" "$block" "$tail" "$p" > /dev/null
  if cmp -s "$work/before-$p.wav" "$work/after-$p.wav"; then
    echo "program $p: identical ($(stat -c %s "$work/after-$p.wav") bytes)"
  else
    echo "program $p: DIFFERENT ($(cmp "$work/before-$p.wav" "$work/after-$p.wav" | head -1))"
    different=$((different + 1))
  fi
done

# Renders of two different programs must differ, or the program argument did nothing.
if cmp -s "$work/after-0.wav" "$work/after-$((programs - 1)).wav"; then
  echo "programs 0 and $((programs - 1)) render the same: the program choice had no effect" >&2
  exit 1
fi

if ((different > 0)); then
  echo "$different of $programs programs differ"
  exit 1
fi
echo "all $programs programs identical"
