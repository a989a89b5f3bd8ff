#!/usr/bin/env python3
"""Writes the characters kept in the embedded Simplified Chinese face.

The interface shows English, Simplified Chinese and Japanese texts, and user
preset names may use any character, so the subset keeps every unified and
compatibility ideograph of the Basic Multilingual Plane the face has, the GB
2312 and JIS X 0208 repertoires (their symbols and kana), ASCII, Latin-1 and
the usual punctuation and full-width forms rather than only the characters of
today's translations. Left out for size: the rarer extension blocks (A, and
B onwards on the supplementary planes) and Hangul.
"""
import sys


def repertoire():
    chars = set()
    ranges = [(0x20, 0x7E), (0xA0, 0xFF), (0x2000, 0x206F), (0x3000, 0x30FF),
              (0xFF00, 0xFFEF), (0x2190, 0x21FF), (0x2460, 0x24FF),
              (0x4E00, 0x9FFF), (0xF900, 0xFAFF)]
    for lo, hi in ranges:
        chars.update(chr(c) for c in range(lo, hi + 1))
    for codec in ("gb2312", "euc_jp"):
        for lead in range(0xA1, 0xFF):
            for trail in range(0xA1, 0xFF):
                try:
                    chars.update(bytes((lead, trail)).decode(codec))
                except UnicodeDecodeError:
                    pass
    return "".join(sorted(chars))


if __name__ == "__main__":
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(repertoire())
