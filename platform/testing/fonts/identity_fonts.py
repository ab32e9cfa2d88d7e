"""Writes the font files the tests of a downloaded font's identity register, built from Debian's own fonts:
the same font as a WOFF and a WOFF2, two fonts in one collection and one alone in another, two fonts without a PostScript name and one
whose PostScript name has spaces (as an icon font's does). Needs Debian's python3-fonttools (and its Brotli
for the WOFF2), fonts-dejavu-core and fonts-liberation2.
"""

import os

from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
LIBERATION = "/usr/share/fonts/truetype/liberation2/"


def without_postscript_name(source, path):
    font = TTFont(source)
    font["name"].names = [n for n in font["name"].names if n.nameID != 6]
    font.save(path)


def write(folder):
    for flavor in ("woff", "woff2"):
        font = TTFont(DEJAVU + "DejaVuSans.ttf")
        font.flavor = flavor
        font.save(os.path.join(folder, "dejavu-sans." + flavor))
    faces = TTCollection()
    faces.fonts = [TTFont(LIBERATION + "LiberationSans-Regular.ttf"), TTFont(DEJAVU + "DejaVuSerif.ttf")]
    faces.save(os.path.join(folder, "two-faces.ttc"))
    alone = TTCollection()
    alone.fonts = [TTFont(DEJAVU + "DejaVuSans.ttf")]
    alone.save(os.path.join(folder, "one-face.ttc"))
    without_postscript_name(DEJAVU + "DejaVuSansMono.ttf", os.path.join(folder, "no-postscript-name-1.ttf"))
    without_postscript_name(LIBERATION + "LiberationSerif-Regular.ttf",
                            os.path.join(folder, "no-postscript-name-2.ttf"))
    # Both records, Windows and Macintosh, name it with spaces, as Material Design Icons' do.
    spaced = TTFont(DEJAVU + "DejaVuSans-Bold.ttf")
    names = {1: "Corvane Spaced Icons", 4: "Corvane Spaced Icons Bold", 6: "Corvane Spaced Icons",
             16: "Corvane Spaced Icons"}
    for record in spaced["name"].names:
        if record.nameID in names:
            record.string = names[record.nameID]
    spaced.save(os.path.join(folder, "spaced-name.ttf"))
