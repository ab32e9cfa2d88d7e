#!/usr/bin/python3
"""Writes the hostile fonts of the font trial's table into the folder given as the only argument.

Each is small on disk and costly for the font libraries: its cost lies in what FreeType, HarfBuzz, cairo or
fontconfig do with it, not in its size. Needs Debian's python3-fonttools.
"""

import os
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString
from fontTools.otlLib import builder as otl
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

UPEM = 1000


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    for p in ((50, 700), (550, 700), (550, 0)):
        pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def base(order, cmap, glyphs, name):
    """A TrueType font of `glyphs` (name → glyph), in `order`, mapping `cmap`."""
    fb = FontBuilder(UPEM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({g: (600, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": name, "styleName": "Regular", "psName": name.replace(" ", "") + "-Regular"},
                      mac=False)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.setupHead(unitsPerEm=UPEM)
    return fb


def composites(folder):
    """Each level names the one below twice: 2^40 components for the top glyph."""
    levels = 40
    order = [".notdef", "l0"] + ["l%d" % i for i in range(1, levels + 1)]
    fb = base(order, {ord("A"): "l%d" % levels}, {g: box() for g in order}, "Trial Composite")
    glyphs = fb.font["glyf"].glyphs
    for i in range(1, levels + 1):
        g = Glyph()
        g.numberOfContours = -1
        g.components = []
        for dx in (0, 1):
            c = GlyphComponent()
            c.glyphName = "l%d" % (i - 1)
            c.x, c.y, c.flags = dx, 0, 0
            g.components.append(c)
        glyphs["l%d" % i] = g
    # Bounds computed here would take as long as the font takes FreeType.
    for i in range(1, levels + 1):
        g = glyphs["l%d" % i]
        g.xMin, g.yMin, g.xMax, g.yMax = 0, 0, 600, 700
    fb.font.recalcBBoxes = False
    fb.font["maxp"].maxComponentDepth = levels
    fb.font["maxp"].maxComponentElements = 2
    fb.font.save(os.path.join(folder, "composites.ttf"))


def saw(teeth):
    """One contour of `teeth` teeth across the em: 2 × teeth points whose edges crowd the same pixels."""
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    for i in range(teeth):
        pen.lineTo((int(600 * (i + 0.5) / teeth), 700))
        pen.lineTo((int(600 * (i + 1) / teeth), 0 if i + 1 < teeth else 10))
    pen.closePath()
    return pen.glyph()


def fan_out(folder):
    """52 letters, each 2 copies of a glyph of 2 copies of a glyph of 62 saws of 128 points: 31,744 points a
    letter (FreeType's outlines hold 32,767 at most) from 3 KB, their edges crowding the middle of the em."""
    order = [".notdef", "box", "row", "sheet"] + ["l%d" % i for i in range(52)]
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    shapes = {g: box() for g in order}
    shapes["box"] = saw(64)
    fb = base(order, {ord(c): "l%d" % i for i, c in enumerate(letters)}, shapes, "Trial Fan Out")
    glyphs = fb.font["glyf"].glyphs

    def composite(part, offsets):
        g = Glyph()
        g.numberOfContours = -1
        g.components = []
        for dx in offsets:
            c = GlyphComponent()
            c.glyphName = part
            c.x, c.y, c.flags = dx, 0, 0
            g.components.append(c)
        g.xMin, g.yMin, g.xMax, g.yMax = 0, 0, 600, 700
        return g

    glyphs["row"] = composite("box", [i % 8 for i in range(62)])
    glyphs["sheet"] = composite("row", [i % 8 for i in range(2)])
    for i in range(52):
        glyphs["l%d" % i] = composite("sheet", [0, 1 + i % 60])
    fb.font.recalcBBoxes = False
    fb.font["maxp"].maxComponentDepth = 3
    fb.font["maxp"].maxComponentElements = 64
    fb.font.save(os.path.join(folder, "fan-out.ttf"))


def png(side):
    """A 1-bit grey PNG of side × side, all black: a few hundred KB that decode to side² × 4 bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + b"\x00" * (side // 8)
    raw = zlib.compress(row * side, 9)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 1, 0, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def sbix(folder):
    """An sbix strike whose glyph is a 16,384² PNG."""
    from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
    from fontTools.ttLib.tables.sbixStrike import Strike
    order = [".notdef", "A"]
    fb = base(order, {ord("A"): "A"}, {".notdef": box(), "A": box()}, "Trial Sbix")
    table = newTable("sbix")
    table.version = 1
    table.flags = 1
    strike = Strike(ppem=16, resolution=72)
    strike.glyphs["A"] = SbixGlyph(glyphName="A", graphicType="png ", imageData=png(16384))
    strike.glyphs[".notdef"] = SbixGlyph(glyphName=".notdef")
    table.strikes = {16: strike}
    fb.font["sbix"] = table
    fb.font.save(os.path.join(folder, "sbix.ttf"))


def colr(folder):
    """COLR v0: the glyph of 'A' is 65,535 layers of a box."""
    order = [".notdef", "A", "box"]
    fb = base(order, {ord("A"): "A"}, {".notdef": box(), "A": box(), "box": box()}, "Trial Colr")
    fb.setupCOLR({"A": [("box", 0)] * 65535})
    fb.setupCPAL([[(0, 0, 0, 1.0)]])
    fb.font.save(os.path.join(folder, "colr.ttf"))


def cff(folder):
    """62 CFF glyphs (letters and digits), each calling subroutines seven deep, nine calls a level: 5.4 M
    calls a glyph, no point drawn by them (FreeType refuses outlines of over 32,767 points)."""
    depth, fan = 7, 9
    # Local subroutines, biased by 107 (fewer than 1,240 of them): subroutine i calls i + 1 `fan` times.
    subrs = []
    for i in range(depth):
        program = []
        if i + 1 < depth:
            for _ in range(fan):
                program += [i + 1 - 107, "callsubr"]
        subrs.append(program + ["return"])
    calls = []
    for _ in range(fan):
        calls += [0 - 107, "callsubr"]
    box = [500, 0, "rlineto", 0, 500, "rlineto", -500, 0, "rlineto"]
    chars = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)] + \
        [chr(c) for c in range(ord("0"), ord("9") + 1)]
    order = [".notdef"] + ["g%d" % i for i in range(len(chars))]
    strings = {".notdef": T2CharString(program=[500, 0, 0, "rmoveto"] + box + ["endchar"])}
    for i in range(len(chars)):
        strings["g%d" % i] = T2CharString(program=[500, 0, 0, "rmoveto"] + calls + box + ["endchar"])
    fb = FontBuilder(UPEM, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(c): "g%d" % i for i, c in enumerate(chars)})
    fb.setupCFF("TrialCff-Regular", {"FullName": "Trial Cff"}, strings, {})
    top = fb.font["CFF "].cff.topDictIndex[0]
    from fontTools.cffLib import SubrsIndex
    index = SubrsIndex()
    for program in subrs:
        index.append(T2CharString(program=program))
    top.Private.Subrs = index
    for name in order:
        top.CharStrings[name].private = top.Private
        top.CharStrings[name].subrs = index
    fb.setupHorizontalMetrics({g: (600, 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Trial Cff", "styleName": "Regular", "psName": "TrialCff-Regular"}, mac=False)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    # Bounds computed here would run every call.
    fb.font.recalcBBoxes = False
    fb.font.save(os.path.join(folder, "cff.otf"))


def names(folder):
    """5,400 name records (as many as the table's 16-bit offset to its strings lets precede them), all
    naming one 64 KB string, stored once."""
    order = [".notdef", "A"]
    fb = base(order, {ord("A"): "A"}, {".notdef": box(), "A": box()}, "Trial Names")
    from fontTools.ttLib.tables.DefaultTable import DefaultTable
    family = "Trial Names".encode("utf-16-be")
    style = "Regular".encode("utf-16-be")
    postscript = "TrialNames-Regular".encode("utf-16-be")
    long = b"\x00N" * ((65535 - len(family) - len(style) - len(postscript)) // 2)
    records = [(1, 0, len(family)), (2, len(family), len(style)), (6, len(family) + len(style), len(postscript))]
    named = len(family) + len(style) + len(postscript)
    records += [(256 + i, named, len(long)) for i in range(5398)]
    count = len(records)
    data = struct.pack(">HHH", 0, count, 6 + 12 * count)
    for name_id, offset, length in records:
        data += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, length, offset)
    table = DefaultTable("name")
    table.data = data + family + style + postscript + long
    fb.font["name"] = table
    fb.font.save(os.path.join(folder, "names.ttf"))


def letters_font(name, extra_glyphs=0):
    letters = [chr(c) for c in range(ord("a"), ord("z") + 1)]
    order = [".notdef"] + letters + ["g%d" % i for i in range(extra_glyphs)]
    glyphs = {g: box() for g in order}
    return base(order, {ord(c): c for c in letters}, glyphs, name), letters


def chain_rules(folder):
    """1 MB of chain-context substitution rules that every letter takes part in and none applies."""
    fb, letters = letters_font("Trial Chain")
    gsub = newTable("GSUB")
    table = otTables.GSUB()
    table.Version = 0x00010000
    single = otl.buildSingleSubstSubtable({"a": "b"})
    lookups = [otl.buildLookup([single])]
    # Each rule: backtrack and lookahead of every letter, input 'a'; a context that never occurs in full.
    coverage_all = otl.buildCoverage(letters, fb.font.getReverseGlyphMap())
    subtables = []
    for _ in range(1800):
        s = otTables.ChainContextSubst()
        s.Format = 3
        s.BacktrackCoverage = [coverage_all] * 20
        s.InputCoverage = [coverage_all]
        s.LookAheadCoverage = [coverage_all] * 20 + [otl.buildCoverage(["z"], fb.font.getReverseGlyphMap())] * 8
        s.SubstLookupRecord = []
        s.BacktrackGlyphCount = len(s.BacktrackCoverage)
        s.InputGlyphCount = 1
        s.LookAheadGlyphCount = len(s.LookAheadCoverage)
        s.SubstCount = 0
        subtables.append(s)
    chain = otl.buildLookup(subtables)
    lookups.append(chain)
    table.LookupList = otTables.LookupList()
    table.LookupList.Lookup = lookups
    table.LookupList.LookupCount = len(lookups)
    feature = otTables.Feature()
    feature.FeatureParams = None
    feature.LookupListIndex = [1]
    feature.LookupCount = 1
    record = otTables.FeatureRecord()
    record.FeatureTag = "calt"
    record.Feature = feature
    table.FeatureList = otTables.FeatureList()
    table.FeatureList.FeatureRecord = [record]
    table.FeatureList.FeatureCount = 1
    langsys = otTables.DefaultLangSys()
    langsys.ReqFeatureIndex = 0xFFFF
    langsys.FeatureIndex = [0]
    langsys.FeatureCount = 1
    langsys.LookupOrder = None
    script = otTables.Script()
    script.DefaultLangSys = langsys
    script.LangSysRecord = []
    script.LangSysCount = 0
    scripts = []
    for tag in ("DFLT", "latn"):
        sr = otTables.ScriptRecord()
        sr.ScriptTag = tag
        sr.Script = script
        scripts.append(sr)
    table.ScriptList = otTables.ScriptList()
    table.ScriptList.ScriptRecord = scripts
    table.ScriptList.ScriptCount = len(scripts)
    gsub.table = table
    fb.font["GSUB"] = gsub
    fb.font.save(os.path.join(folder, "chain.ttf"))


def multiple(folder):
    """'f' becomes 65,535 glyphs."""
    fb, letters = letters_font("Trial Multiple")
    fea = "feature liga { sub f by %s; } liga;" % " ".join(["a"] * 65535)
    from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
    addOpenTypeFeaturesFromString(fb.font, fea)
    fb.font.save(os.path.join(folder, "multiple.ttf"))


def plain(folder):
    """An ordinary small font of the 26 letters, each a box: what passes."""
    fb, _ = letters_font("Trial Plain")
    fb.font.save(os.path.join(folder, "plain.ttf"))


def collection(folder):
    """An ordinary face, then the face of a 16,384² sbix strike, in one collection: the second face has
    drawing tables of its own and must be tried whole."""
    from fontTools.ttLib import TTCollection, TTFont
    plain(folder)
    sbix(folder)
    faces = TTCollection()
    faces.fonts = [TTFont(os.path.join(folder, "plain.ttf")), TTFont(os.path.join(folder, "sbix.ttf"))]
    faces.save(os.path.join(folder, "collection.ttc"))


def colour_png(side, rgba):
    """An RGBA PNG of side × side, a disc of `rgba` on transparency."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b""
    r = side / 2.0
    for y in range(side):
        rows += b"\x00"
        for x in range(side):
            inside = (x + 0.5 - r) ** 2 + (y + 0.5 - r) ** 2 <= r * r
            rows += bytes(rgba) if inside else b"\x00\x00\x00\x00"
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def sbix_small(folder):
    """An ordinary small sbix font: four letters as colour discs in strikes of 20 and 40 pixels, no
    outlines (empty TrueType glyphs)."""
    from fontTools.pens.ttGlyphPen import TTGlyphPen as Pen
    from fontTools.ttLib.tables.sbixGlyph import Glyph as SbixGlyph
    from fontTools.ttLib.tables.sbixStrike import Strike
    letters = "ABCD"
    order = [".notdef"] + list(letters)
    empty = Pen(None).glyph()
    fb = base(order, {ord(c): c for c in letters}, {g: empty for g in order}, "Trial Sbix Discs")
    table = newTable("sbix")
    table.version = 1
    table.flags = 1
    colours = [(220, 30, 30, 255), (30, 160, 40, 255), (30, 60, 220, 255), (240, 180, 0, 255)]
    table.strikes = {}
    for ppem in (20, 40):
        strike = Strike(ppem=ppem, resolution=72)
        strike.glyphs[".notdef"] = SbixGlyph(glyphName=".notdef")
        for c, rgba in zip(letters, colours):
            strike.glyphs[c] = SbixGlyph(glyphName=c, graphicType="png ", originOffsetX=0, originOffsetY=0,
                                         imageData=colour_png(ppem, rgba))
        table.strikes[ppem] = strike
    fb.font["sbix"] = table
    fb.font.save(os.path.join(folder, "sbix-discs.ttf"))


def cbdt_emoji(folder):
    """Noto Color Emoji (CBDT/CBLC) cut to a few emoji and named a family of its own."""
    from fontTools import subset
    from fontTools.ttLib import TTFont
    source = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
    font = TTFont(source)
    options = subset.Options()
    options.layout_features = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[0x1F600, 0x1F601, 0x1F602, 0x2764, 0x1F44D, 0x1F680])
    subsetter.subset(font)
    names = {1: "Trial Emoji", 2: "Regular", 3: "Trial Emoji Regular", 4: "Trial Emoji", 6: "TrialEmoji"}
    for record in font["name"].names:
        if record.nameID in names:
            record.string = names[record.nameID]
    font.save(os.path.join(folder, "emoji-cbdt.ttf"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    wanted = sys.argv[2:]
    for make in (plain, composites, fan_out, sbix, colr, cff, names, chain_rules, multiple, collection,
                 sbix_small, cbdt_emoji):
        if not wanted or make.__name__ in wanted:
            make(folder)


if __name__ == "__main__":
    main()
