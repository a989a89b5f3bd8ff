#!/usr/bin/env bash
# Rebuilds the prepared files under resources/ that the build embeds: the four
# fonts (from Debian font packages, with their licence files) and the default
# cabinet impulse response. The results are committed, so the build itself
# needs none of these packages. Needs apt-get download, dpkg-deb and Debian's
# python3-fonttools (installed here when missing).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/resources"
python=/usr/bin/python3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! "$python" -c "import fontTools" 2>/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends python3-fonttools
fi

packages=(fonts-croscore fonts-noto-extra fonts-noto-cjk-extra)
(cd "$work" && apt-get download "${packages[@]}")
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
fonts="$work/root/usr/share/fonts"

mkdir -p "$out/licences"
cp "$fonts/truetype/croscore/Arimo-Regular.ttf" "$out/ArimoRegular.ttf"
cp "$fonts/truetype/noto/NotoSans-Medium.ttf" "$out/NotoSansMedium.ttf"
cp "$fonts/truetype/noto/NotoSans-Light.ttf" "$out/NotoSansLight.ttf"
for p in "${packages[@]}"; do
  cp "$work/root/usr/share/doc/$p/copyright" "$out/licences/$p.copyright"
done

# The CJK package ships a collection (JP, KR, SC, TC, HK); JUCE loads only the
# first face of a collection from memory, so the Simplified Chinese face is
# taken out on its own and cut down to the characters the interface can show.
"$python" - "$fonts/opentype/noto/NotoSansCJK-Medium.ttc" "$work/sc.otf" <<'PY'
import sys
from fontTools.ttLib import TTCollection
collection = TTCollection(sys.argv[1])
face = next(f for f in collection.fonts if f["name"].getDebugName(1) == "Noto Sans CJK SC Medium")
face.recalcTimestamp = False  # keep the upstream date, so every run gives the same bytes
face.save(sys.argv[2])
PY
"$python" "$root/scripts/cjk-subset-text.py" "$work/chars.txt"
"$python" -m fontTools.subset "$work/sc.otf" --text-file="$work/chars.txt" \
  --output-file="$out/NotoSansSCMedium.ttf" --layout-features='*' --name-IDs='*' \
  --name-languages='*' --notdef-outline

"$python" "$root/scripts/make-cabinet-ir.py" "$out/TestCabinetIR.wav"

ls -l "$out"
