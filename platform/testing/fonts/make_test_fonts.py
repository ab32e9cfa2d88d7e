#!/usr/bin/python3
"""Writes the font files the text tests register, into the folder given as the only argument.

Each is a small TrueType font whose glyphs are plain shapes (a frame with a bar, a different bar for each
character), so that a text drawn with it differs from one drawn with any font of the system. Some are
hostile: they claim the names of the interface's fonts, or hold glyphs that cost much to stroke or that the
rasteriser refuses, or carry their pictures as SVG documents. Needs Debian's python3-fonttools.
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.ttCollection import TTCollection

import identity_fonts

# Latin letters and digits, and the CJK characters the tests draw ("中文字体", "漢字").
LATIN = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + \
        [chr(c) for c in range(ord("a"), ord("z") + 1)] + \
        [chr(c) for c in range(ord("0"), ord("9") + 1)]
CJK = ["中", "文", "字", "体", "漢"]


def glyph_name(ch):
    return "uni%04X" % ord(ch)


def frame_glyph(index, upem, scale=1.0):
    """A frame with a bar whose height depends on `index`: every character looks different."""
    pen = TTGlyphPen(None)
    s = upem * scale
    x0, y0, x1, y1 = 0.05 * s, 0, 0.55 * s, 0.7 * s
    t = 0.06 * s
    # The outer frame, clockwise, and its hole, counter-clockwise.
    for contour in ([(x0, y0), (x0, y1), (x1, y1), (x1, y0)],
                    [(x0 + t, y0 + t), (x1 - t, y0 + t), (x1 - t, y1 - t), (x0 + t, y1 - t)]):
        pen.moveTo(tuple(map(round, contour[0])))
        for p in contour[1:]:
            pen.lineTo(tuple(map(round, p)))
        pen.closePath()
    bar = y0 + t + (index % 12 + 1) * (y1 - y0 - 2 * t) / 14
    for contour in ([(x0 + t, bar), (x0 + t, bar + t), (x1 - t, bar + t), (x1 - t, bar)],):
        pen.moveTo(tuple(map(round, contour[0])))
        for p in contour[1:]:
            pen.lineTo(tuple(map(round, p)))
        pen.closePath()
    return pen.glyph()


def box_glyph(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    for p in ((x0, y1), (x1, y1), (x1, y0)):
        pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def zigzag_glyph(points, upem):
    """One closed contour of `points` points, a saw blade inside one em: a stroke must follow every tooth."""
    pen = TTGlyphPen(None)
    teeth = points // 2
    width = 0.6 * upem
    pen.moveTo((0, 0))
    for i in range(teeth):
        x = round(width * i / teeth)
        pen.lineTo((x, round(0.7 * upem)))
        pen.lineTo((x + 1, 0) if i + 1 < teeth else (round(width), 0))
    pen.closePath()
    return pen.glyph()


def build(family, style="Regular", ps=None, weight=400, upem=1000, glyph=None, chars=None,
          full=None, typographic=None):
    """A font with a frame glyph for each of `chars` (Latin and CJK by default)."""
    chars = chars if chars is not None else LATIN + CJK
    order = [".notdef", "space"] + [glyph_name(c) for c in chars]
    fb = FontBuilder(upem, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", **{ord(c): glyph_name(c) for c in chars}})
    glyphs = {".notdef": frame_glyph(0, upem), "space": empty_glyph()}
    for i, c in enumerate(chars):
        glyphs[glyph_name(c)] = glyph(i, c) if glyph else frame_glyph(i + 1, upem)
    fb.setupGlyf(glyphs)
    metrics = {}
    glyf = fb.font["glyf"]
    for name in order:
        g = glyf[name]
        advance = max(int(0.6 * upem), (getattr(g, "xMax", 0) or 0) + int(0.05 * upem))
        metrics[name] = (advance, getattr(g, "xMin", 0) or 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=int(0.8 * upem), descent=-int(0.2 * upem))
    names = {"familyName": family, "styleName": style,
             "psName": ps or (family.replace(" ", "") + "-" + style),
             "fullName": full or (family + " " + style), "uniqueFontIdentifier": "corvane-test:" + (ps or family)}
    if typographic:
        names["typographicFamily"] = typographic
    fb.setupNameTable(names, mac=False)
    fb.setupOS2(usWeightClass=weight, sTypoAscender=int(0.8 * upem), sTypoDescender=-int(0.2 * upem),
                usWinAscent=int(0.8 * upem), usWinDescent=int(0.2 * upem), fsSelection=0x40)
    fb.setupPost()
    fb.setupHead(unitsPerEm=upem)
    return fb


def save(fb, folder, name):
    fb.font.save(os.path.join(folder, name))


def variable(folder, name, family, default, instances, ps_prefix):
    """A variable font with a weight axis (100 to 900, `default` at rest) and the named `instances`
    (style name → weight); the bars grow thicker with the weight."""
    fb = build(family, "Regular", ps=ps_prefix + "-Regular", weight=default)
    fb.setupFvar(axes=[("wght", 100, default, 900, "Weight")],
                 instances=[{"stylename": style, "postscriptfontname": ps_prefix + "-" + style,
                             "location": {"wght": w}} for style, w in instances])
    # Heavier weights move every point of a glyph a little to the right at its top: a visible change.
    from fontTools.ttLib.tables.TupleVariation import TupleVariation
    variations = {}
    glyf = fb.font["glyf"]
    for glyph_name_ in fb.font.getGlyphOrder():
        g = glyf[glyph_name_]
        count = g.numberOfContours and len(g.coordinates) or 0
        deltas = [(40, 0) if count and g.coordinates[i][1] > 0 else (0, 0) for i in range(count)]
        deltas += [(0, 0)] * 4  # the phantom points
        variations[glyph_name_] = [TupleVariation({"wght": (0, 1, 1)}, deltas)]
    fb.setupGvar(variations)
    save(fb, folder, name)


def collection(folder, name, fonts):
    """A font collection (.ttc) of the given fonts, in order."""
    ttc = TTCollection()
    ttc.fonts = [fb.font for fb in fonts]
    ttc.save(os.path.join(folder, name))


def svg_font(folder, name, outlines_name):
    """An ordinary colour font: outlines, and an SVG document with a coloured picture for each glyph; and
    the same font without its SVG table, which draws what the outlines alone draw."""
    fb = build("Svg Colour", ps="SvgColour-Regular")
    save(fb, folder, outlines_name)
    svg = newTable("SVG ")
    order = fb.font.getGlyphOrder()
    svg.docList = []
    for gid in range(2, len(order)):
        doc = ('<svg xmlns="http://www.w3.org/2000/svg"><g id="glyph%d">'
               '<rect x="50" y="-700" width="500" height="700" fill="#e0301e"/></g></svg>') % gid
        svg.docList.append((doc, gid, gid))
    fb.font["SVG "] = svg
    save(fb, folder, name)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    # Ordinary fonts: what registers and draws by its own name.
    save(build("Corvane Plain", ps="CorvanePlain-Regular"), folder, "plain.ttf")
    variable(folder, "plain-variable.ttf", "Corvane Variable", 400,
             [("Light", 300), ("Regular", 400), ("Bold", 700)], "CorvaneVariable")
    # The interface's own names: each must draw only the texts that name it.
    save(build("Inter", "Heavy950", ps="InterWeight950-Regular", weight=950), folder, "inter-weight-950.ttf")
    save(build("Inter\0", "Book", ps="InterNul-Book", full="Inter\0 Book", weight=450), folder, "inter-nul.ttf")
    save(build("Noto Color Emoji", ps="NotoColorEmojiLookalike-Regular", weight=500), folder,
         "noto-color-emoji-family.ttf")
    collection(folder, "inter-second-face.ttc",
               [build("Corvane Harmless", ps="CorvaneHarmless-Regular"),
                build("Inter", ps="InterSecondFace-Regular")])
    variable(folder, "inter-named-instance.ttf", "Inter", 350, [("Regular", 400), ("Bold", 700)],
             "InterInstance")
    # Glyphs of 32,000 points each: legal, and a stroke must follow each one.
    save(build("Corvane Saw", ps="CorvaneSaw-Regular", chars=LATIN[:4],
               glyph=lambda i, c: zigzag_glyph(32000, 1000)), folder, "saw-32000-points.ttf")
    # A family name of 32,767 letters with no space, in a Macintosh name record (one byte a letter: as
    # UTF-16 it would not fit the name table beside the other names).
    long_family = build("Corvane Long Family", ps="CorvaneLongFamily-Regular")
    name_table = long_family.font["name"]
    name_table.names = [n for n in name_table.names if n.nameID != 1]
    name_table.setName("L" * 32767, 1, 1, 0, 0)
    save(long_family, folder, "long-family-name.ttf")
    # Glyphs 2,000 em across (16 units to the em, 32,000 units wide).
    save(build("Corvane Wide", ps="CorvaneWide-Regular", upem=16, chars=LATIN[:4],
               glyph=lambda i, c: box_glyph(0, 0, 32000, 11)), folder, "wide-2000-em.ttf")
    svg_font(folder, "svg-colour.ttf", "svg-colour-outlines.ttf")
    # Debian's fonts as a download may come: a downloaded font's identity (identity_fonts.py).
    identity_fonts.write(folder)


if __name__ == "__main__":
    main(sys.argv[1])
