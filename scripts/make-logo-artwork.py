#!/usr/bin/python3
"""Writes the two About-panel logos as RVDUI artwork (JSON outlines).

The letters are the glyph outlines of the embedded Noto Sans Medium face, with
quadratic segments raised to cubics; the marks are drawn here from circles and
polygons. Run from the repository root with Debian's python3-fonttools:
    /usr/bin/python3 scripts/make-logo-artwork.py
"""
import json
import math

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

FONT = "resources/NotoSansMedium.ttf"
KAPPA = 0.5522847498


def node(x, y):
    return {"x": x, "y": y, "inX": x, "inY": y, "outX": x, "outY": y}


class ContourPen(BasePen):
    """Collects contours of anchor nodes with cubic control points."""

    def __init__(self, glyphSet, transform):
        super().__init__(glyphSet)
        self.transform = transform
        self.contours = []
        self.nodes = None

    def _moveTo(self, p):
        self.nodes = [node(*self.transform(p))]

    def _lineTo(self, p):
        self.nodes.append(node(*self.transform(p)))

    def _curveToOne(self, c1, c2, p):
        prev = self.nodes[-1]
        prev["outX"], prev["outY"] = self.transform(c1)
        n = node(*self.transform(p))
        n["inX"], n["inY"] = self.transform(c2)
        self.nodes.append(n)

    def _qCurveToOne(self, q, p):
        p0 = self._getCurrentPoint()
        c1 = (p0[0] + 2.0 / 3.0 * (q[0] - p0[0]), p0[1] + 2.0 / 3.0 * (q[1] - p0[1]))
        c2 = (p[0] + 2.0 / 3.0 * (q[0] - p[0]), p[1] + 2.0 / 3.0 * (q[1] - p[1]))
        self._curveToOne(c1, c2, p)

    def _closePath(self):
        first, last = self.nodes[0], self.nodes[-1]
        if len(self.nodes) > 1 and abs(first["x"] - last["x"]) < 1e-6 and abs(first["y"] - last["y"]) < 1e-6:
            first["inX"], first["inY"] = last["inX"], last["inY"]
            self.nodes.pop()
        self.contours.append({"closed": True, "nodes": self.nodes})
        self.nodes = None

    def _endPath(self):
        self.contours.append({"closed": False, "nodes": self.nodes})
        self.nodes = None


def rounded(contours):
    for c in contours:
        for n in c["nodes"]:
            for k in n:
                n[k] = round(n[k], 3)
    return contours


def circle(cx, cy, r, clockwise=True):
    k = KAPPA * r
    pts = [(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]
    if not clockwise:
        pts = [pts[0], pts[3], pts[2], pts[1]]
    nodes = []
    for i, (x, y) in enumerate(pts):
        n = node(x, y)
        nxt = pts[(i + 1) % 4]
        prv = pts[(i - 1) % 4]
        # Tangents follow the direction of travel around the circle.
        tx, ty = (nxt[0] - prv[0]) / 2.0, (nxt[1] - prv[1]) / 2.0
        length = math.hypot(tx, ty)
        tx, ty = tx / length * k, ty / length * k
        n["outX"], n["outY"] = x + tx, y + ty
        n["inX"], n["inY"] = x - tx, y - ty
        nodes.append(n)
    return {"closed": True, "nodes": nodes}


def polygon(points, closed=True):
    return {"closed": closed, "nodes": [node(x, y) for x, y in points]}


def element(index, name, contours):
    return {
        "id": "e%02d" % index, "name": name, "type": "path", "visible": True, "opacity": 1,
        "fillRule": "nonzero", "fill": {"type": "solid", "color": "#f3f1ec", "opacity": 1},
        "stroke": {"enabled": False}, "contours": rounded(contours),
    }


def textElements(font, text, x0, baseline, capHeight, tracking, start):
    glyphSet = font.getGlyphSet()
    cmap = font.getBestCmap()
    scale = capHeight / font["OS/2"].sCapHeight
    elements, x = [], x0
    for ch in text:
        name = cmap[ord(ch)]
        advance = font["hmtx"][name][0] * scale
        if ch != " ":
            pen = ContourPen(glyphSet, lambda p, x=x: (x + p[0] * scale, baseline - p[1] * scale))
            glyphSet[name].draw(pen)
            elements.append(element(start + len(elements), ch, pen.contours))
        x += advance + tracking
    return elements, x


def bounds(elements):
    xs, ys = [], []
    for e in elements:
        for c in e["contours"]:
            for n in c["nodes"]:
                xs += [n["x"], n["inX"], n["outX"]]
                ys += [n["y"], n["inY"], n["outY"]]
    return min(xs), min(ys), max(xs), max(ys)


def document(name, elements, source):
    x0, y0, x1, y1 = bounds(elements)
    return {
        "format": "RVDUI", "schemaVersion": 1, "runtimeFormat": "JUCE_NATIVE_VECTOR", "allowSvgRuntime": False,
        "name": name, "designSize": {"width": round(x1, 2), "height": round(y1, 2)},
        "metadata": {"artBounds": {"x": round(x0, 2), "y": round(y0, 2), "width": round(x1 - x0, 2),
                                   "height": round(y1 - y0, 2)}, "source": source},
        "elements": elements,
    }


def write(path, doc):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


def main():
    font = TTFont(FONT)

    # Maker: a ring around a tuning-fork stem with two open field lines, then the name.
    mark = [
        element(0, "ring", [circle(15.5, 15.5, 15.5), circle(15.5, 15.5, 11.5, clockwise=False)]),
        element(1, "stem", [polygon([(13.5, 8), (17.5, 8), (17.5, 25), (13.5, 25)])]),
        element(2, "field", [polygon([(7, 12), (24, 12)], closed=False), polygon([(7, 19), (24, 19)], closed=False)]),
    ]
    words, _ = textElements(font, "VORSIK TONEFIELD", 40, 26.5, 22, 1.6, len(mark))
    write("resources/VorsikLogo.rvdui",
          document("VORSIK Tonefield", mark + words, "Noto Sans Medium outlines; ring mark drawn by hand."))

    # Studio: three bars rising like a level meter, then the name.
    bars = [element(i, "bar%d" % i, [polygon([(i * 9.0, 38 - h), (i * 9.0 + 6, 38 - h), (i * 9.0 + 6, 38),
                                              (i * 9.0, 38)])]) for i, h in enumerate((14, 24, 34))]
    words, _ = textElements(font, "PALVERN LABS", 36, 38, 28, 2.5, len(bars))
    write("resources/PalvernLabsLogo.rvdui",
          document("Palvern Labs", bars + words, "Noto Sans Medium outlines; meter bars drawn by hand."))


if __name__ == "__main__":
    main()
