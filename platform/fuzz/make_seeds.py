#!/usr/bin/env python3
"""Writes the seed corpus of the platform fuzz targets into corpus/ (run from this folder). JPEG and
WebP seeds of real pictures come from the codec tests' encoder output and are kept as committed files."""
import base64
import gzip
import io
import json
import os
import shutil
import struct
import zipfile
import zlib

FIXTURES = os.path.join("..", "gfx", "tests", "fixtures")


def write(target, name, data):
    os.makedirs(os.path.join("corpus", target), exist_ok=True)
    with open(os.path.join("corpus", target, name), "wb") as out:
        out.write(data.encode() if isinstance(data, str) else data)


def fixture(target, name):
    with open(os.path.join(FIXTURES, name), "rb") as source:
        write(target, name, source.read())


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, extra=b"", interlace=0):
    rows = b"".join(b"\x00" + bytes((x * 40 + y * 7) % 256 for x in range(width * 4)) for y in range(height))
    ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, interlace))
    return b"\x89PNG\r\n\x1a\n" + ihdr + extra + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


write("png_decode", "rgba_3x2", png(3, 2))
write("png_decode", "text_and_interlace", png(5, 4, chunk(b"tEXt", b"Comment\x00hello"), interlace=1))
write("png_decode", "ztxt", png(2, 2, chunk(b"zTXt", b"Software\x00\x00" + zlib.compress(b"x" * 200))))
fixture("png_decode", "text-chunk-claims-2gib.png")


def gif(width, height, frames):
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\x00\x00\x00\xff\xff\xff"
    for left, top, w, h, disposal in frames:
        out += b"\x21\xf9\x04" + bytes([disposal << 2, 10, 0, 0]) + b"\x00"
        out += b"," + struct.pack("<HHHHB", left, top, w, h, 0)
        # LZW, minimum code size 2: clear, then index 1 for every pixel, then end.
        codes = [4] + [1] * (w * h) + [5]
        bits, nbits, data, size, next_code = 0, 0, bytearray(), 3, 6
        for i, code in enumerate(codes):
            bits |= code << nbits
            nbits += size
            while nbits >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                nbits -= 8
            if 0 < i < len(codes) - 1:
                next_code += 1
                if next_code == (1 << size) and size < 12:
                    size += 1
        if nbits:
            data.append(bits & 0xFF)
        out += b"\x02"
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes([len(block)]) + block
        out += b"\x00"
    return out + b";"


write("gif_decode", "two_frames", gif(4, 3, [(0, 0, 4, 3, 1), (1, 1, 2, 1, 2)]))
fixture("gif_decode", "lzw-data-missing-7999x7999.gif")

write("svg_decode", "shapes", '<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">'
      '<rect width="10" height="10" fill="#0f0"/><circle cx="15" cy="5" r="4" fill="red"/></svg>')
write("svg_decode", "viewbox_only", '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 3 2"/>')
fixture("svg_decode", "width-1e20.svg")


# Hostile SVG documents (refused before the SVG library reads them) and the spellings that hide them.
def svg(body, prolog="", side=64):
    return (prolog + '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d">' % (side, side) + body + "</svg>")


def data_png(width, height, rows=b""):
    ihdr = chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    file = b"\x89PNG\r\n\x1a\n" + ihdr + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
    return "data:image/png;base64," + base64.b64encode(file).decode()


def fan_out(levels):
    defs = '<rect id="u0" width="1" height="1"/>'
    for i in range(1, levels + 1):
        defs += '<g id="u%d">' % i + ('<use xlink:href="#u%d"/>' % (i - 1)) * 2 + "</g>"
    return svg("<defs>" + defs + '</defs><use xlink:href="#u%d"/>' % levels)


def nested_masks(levels):
    defs = '<mask id="m0"><rect width="64" height="64" fill="white"/></mask>'
    for i in range(1, levels + 1):
        defs += ('<mask id="m%d">' % i + ('<rect width="64" height="64" fill="white" mask="url(#m%d)"/>' % (i - 1)) * 2
                 + "</mask>")
    return svg("<defs>" + defs + '</defs><rect width="64" height="64" mask="url(#m%d)"/>' % levels)


write("svg_decode", "entity_10k_used_10k_times",
      svg("<text>" + "&e;" * 10000 + "</text>", '<!-- <svg> --><!DOCTYPE svg [<!ENTITY e "' + "x" * 10000 + '">]>'))
write("svg_decode", "data_png_30000x30000", svg('<image width="64" height="64" xlink:href="%s"/>' % data_png(30000, 30000)))
write("svg_decode", "data_png_charref", svg('<image width="64" height="64" xlink:href="&#100;ata:%s"/>'
                                            % data_png(4, 4, b"\x00" + b"\xff" * 16)[5:]))
write("svg_decode", "use_fan_out_2_29", fan_out(29))
write("svg_decode", "masks_nested_12", nested_masks(12))
write("svg_decode", "text_16000", svg('<text y="20">' + "x " * 8000 + "</text>"))

def gzipped(name, data):
    out = io.BytesIO()
    with gzip.GzipFile(filename=name, mode="wb", fileobj=out, mtime=0) as packed:
        packed.write(data.encode())
    return out.getvalue()


# The header names it "<svg>.svgz", where a look for SVG text sees it.
write("svg_decode", "gzip", gzipped("<svg>.svgz", svg('<rect width="64" height="64"/>')))
write("svg_decode", "style_sheet_pi", '<?xml-stylesheet href="data:text/css,rect%7Bfill:red%7D"?>' + svg(""))
write("svg_decode", "use_cycle", svg('<g id="g"><use xlink:href="#g"/></g>'))


# Shape icons as they come from the network, for the allowlist check and a drawing at 512 x 512: an
# ordinary shape, filter functions in every spelling, and what the allowlist lets through at its limits.
def icon(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="100" height="100" viewBox="0 0 100 100">' + body + "</svg>")


def squares(count, attributes=""):
    return ('<rect width="100" height="100" %s/>' % attributes) * count


def zigzag(segments, span):
    state, path = 12345, "M0 0"
    for _ in range(segments):
        state = (state * 1103515245 + 12345) % 2**32
        x = (state >> 8) % span
        state = (state * 1103515245 + 12345) % 2**32
        path += " L%d %d" % (x, (state >> 8) % span)
    return path


with open(os.path.join("..", "..", "app", "resources", "Shape", "Basic", "shape_basic_11.svg"), "rb") as shape:
    write("svg_draw", "shape_basic_11.svg", shape.read())
write("svg_draw", "gradients_clip_use", icon(
    '<defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>'
    '</linearGradient><clipPath id="c"><circle cx="50" cy="50" r="40"/></clipPath>'
    '<g id="s"><path d="M0 0 L10 0 L5 10 Z"/></g></defs>'
    '<rect width="100" height="100" fill="url(#g)" clip-path="url(#c)"/>'
    '<use xlink:href="#s" transform="scale(2) rotate(10)"/>'
    '<style>.a { stroke: #000; stroke-dasharray: 3 1 }</style><circle class="a" cx="50" cy="50" r="30"/>'))
write("svg_draw", "blur_chain_attribute", icon(squares(10, 'filter="' + " ".join(["blur(40)"] * 30) + '"')))
write("svg_draw", "drop_shadow_style", icon(squares(30, 'style="filter: drop-shadow(0 0 30px black) blur(30px)"')))
write("svg_draw", "blur_style_sheet_900", icon("<style>rect { filter: blur(20px) }</style>" + squares(900)))
write("svg_draw", "filter_escaped", icon(squares(30, 'style="f\\69lter: blur(30px)"')))
write("svg_draw", "filter_commented", icon("<style>/* a */rect/* b */{/* c */filter/* d */:blur(30px)}</style>"
                                           + squares(30)))
write("svg_draw", "filter_split_by_xml_comment", icon("<style>rect { fil<!-- -->ter: blur(30px) }</style>"
                                                      + squares(30)))
write("svg_draw", "dasharray_20000_entries", icon('<path d="%s" fill="none" stroke="black" stroke-dasharray="%s"/>'
                                                  % (zigzag(990, 100), " ".join(["0.001"] * 20000))))
write("svg_draw", "tiny_dashes_far", icon('<path d="%s" fill="none" stroke="black" stroke-dasharray="0.01"/>'
                                          % zigzag(990, 100000)))
write("svg_draw", "wide_round_stroke_990", icon('<path d="%s" fill="none" stroke="black" stroke-width="100000" '
                                                'stroke-linejoin="round" stroke-linecap="round"/>' % zigzag(990, 100)))
write("svg_draw", "huge_stroked_circles", icon('<circle cx="50" cy="50" r="1000000" fill="none" stroke="black" '
                                               'stroke-width="1000000"/>' * 40))
write("svg_draw", "letters_990", icon('<text x="0" y="100" font-size="150">' + "W" * 990 + "</text>"))
write("svg_draw", "tiny_pattern_tiles", icon('<pattern id="p" width="0.05" height="0.05" patternUnits="userSpaceOnUse">'
                                             '<rect width="0.025" height="0.025"/></pattern>'
                                             + squares(30, 'fill="url(#p)"')))
# What the SVG library made of network documents it read as they came: a crash (nested :not( in a style
# sheet), seconds to minutes (style sheets over nested groups, font lists, wide strokes and large
# transforms, enlarged text), a pattern and text refused only at photo size, and deep nesting.
write("svg_draw", "not_selector_2500", icon("<style>" + ":not(" * 2500 + "a" + ")" * 2500 + "{fill:red}</style>"
                                            + squares(1)))
groups_250 = "<g>" * 250 + squares(1) + "</g>" * 250
sheet = "".join("x g{fill:#%d}" % (100000 + i % 800000) for i in range(70000))
write("svg_draw", "style_sheet_over_250_groups", icon("<style>" + sheet[:1000000 - len(groups_250)] + "}</style>"
                                                      + groups_250))
write("svg_draw", "font_list_160k", icon('<text y="50" font-family="' + ",".join("f%d" % i for i in range(25000))
                                         + ',serif">x</text>'))
write("svg_draw", "zigzag_stroked_1e8", icon('<path d="%s" fill="none" stroke="black" stroke-width="1e8" '
                                             'stroke-linejoin="round" stroke-linecap="round"/>' % zigzag(150, 100)))
write("svg_draw", "zigzag_stroked_1e6", icon('<path d="%s" fill="none" stroke="black" stroke-width="1e6" '
                                             'stroke-linejoin="round" stroke-linecap="round"/>' % zigzag(1400, 100)))
write("svg_draw", "zigzag_scaled_1e7", icon('<g transform="scale(1e7)"><path d="%s" fill="none" stroke="black"/></g>'
                                            % zigzag(100, 100)))
write("svg_draw", "text_enlarged_50", icon('<g transform="scale(50)"><text y="16" font-size="16">' + "W" * 500
                                           + "</text></g>"))
write("svg_draw", "pattern_gradient_word", icon(
    '<defs><pattern id="p" width="10" height="10" patternUnits="userSpaceOnUse"><rect width="5" height="5"/>'
    '</pattern><radialGradient id="r"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>'
    '</radialGradient></defs><rect width="100" height="50" fill="url(#p)"/>'
    '<circle cx="50" cy="75" r="25" fill="url(#r)"/><text y="90">Hi</text>'))
write("svg_draw", "gradients_and_opacity", icon(
    '<defs><radialGradient id="r"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>'
    '</radialGradient><linearGradient id="l" x2="100%"><stop offset="0" stop-color="#fff"/>'
    '<stop offset="1" stop-color="#000" stop-opacity="0.5"/></linearGradient></defs>'
    '<g opacity="0.8"><circle cx="50" cy="50" r="48" fill="url(#r)"/></g>'
    '<rect x="10" y="40" width="80" height="20" fill="url(#l)" stroke="black" stroke-width="2"/>'))
write("svg_draw", "groups_250", icon(groups_250))
# What the model's budget did not see: shapes cut by a clip path's whole outline, a gradient repeating
# within a pixel that looks through its stops at every pixel, a view box of a denormal size, text read
# again for every copy, and the budget's own work on a clip named by many shapes.
slivers = "".join('<path d="M%f 0 Q%f 50 %f 100 L%f 100 Q%f 50 %f 0 Z"/>'
                  % (x, x + 8, x, x + 0.1, x - 8, x + 0.1) for x in (i * 100 / 600 for i in range(600)))
write("svg_draw", "bars_under_600_wavy_slivers", icon(
    '<clipPath id="c">' + slivers + "</clipPath>"
    + "".join('<rect y="%f" width="100" height="0.2" clip-path="url(#c)"/>' % (i * 100 / 398) for i in range(398))))
write("svg_draw", "repeating_gradient_256_stops", icon(
    '<radialGradient id="g" r="0.0001" spreadMethod="repeat">'
    + "".join('<stop offset="%f" stop-color="#%s"/>' % (i / 255, "ff0000" if i % 2 else "0000ff") for i in range(256))
    + "</radialGradient>" + squares(1, 'fill="url(#g)"')))
write("svg_draw", "view_box_1e-310", icon(
    '<radialGradient id="r"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/>'
    "</radialGradient>" + squares(60, 'fill="url(#r)"')).replace('viewBox="0 0 100 100"', 'viewBox="0 0 1e-310 1e-310"'))
write("svg_draw", "copies_of_a_large_element", icon(
    '<defs><rect id="r" width="1" height="1" style="fill:#123456;' + "stroke-width:1;" * 20000 + '" transform="'
    + "translate(0 0) " * 20000 + '"' + ' x="0"' * 50000 + "/></defs>"
    + "".join('<use xlink:href="#r" x="%d" y="%d"/>' % (i % 99, i // 99 * 2) for i in range(499))))
write("svg_draw", "clip_of_495_squares", icon('<clipPath id="c">' + squares(495) + "</clipPath>"
                                              + squares(495, 'clip-path="url(#c)"')))
# A transform that 990 gradients take by href, and a linear gradient of 256 stops repeating every 0.013 px
# at 512 x 512 over 380 squares.
write("svg_draw", "gradients_taking_a_long_transform", icon(
    '<linearGradient id="t" gradientTransform="' + "scale(1)" * 100000 + '"/>'
    + "".join('<linearGradient id="g%d" href="#t"/><rect x="%d" y="%d" width="1" height="1" fill="url(#g%d)"/>'
              % (i, i % 99, i // 99, i) for i in range(990))))
write("svg_draw", "linear_gradient_256_stops_repeating_within_a_pixel", icon(
    '<linearGradient id="g" gradientUnits="userSpaceOnUse" x2="%r" y2="%r" spreadMethod="repeat">'
    % (0.013 / 5.12 * 0.8, 0.013 / 5.12 * 0.6)
    + "".join('<stop offset="%f" stop-color="#%s"/>' % (i / 255, "ff0000" if i % 2 else "0000ff") for i in range(256))
    + "</linearGradient>" + squares(380, 'fill="url(#g)"')))

fixture("webp_decode", "vp8l-chunk-beyond-file-7999x7999.webp")


# EXIF blocks (little-endian TIFF structures) for the EXIF reader, and the hostile ones carried by a JPEG.
EXIF_POINTER, GPS_POINTER, INTEROP_POINTER = 0x8769, 0x8825, 0xA005
ORIENTATION_6 = (0x0112, 3, 1, 6)


def tiff(directories_bytes):
    return b"II*\x00" + struct.pack("<I", 8) + directories_bytes


def directory(entries, next_offset=0):
    return (struct.pack("<H", len(entries)) + b"".join(struct.pack("<HHII", *e) for e in entries)
            + struct.pack("<I", next_offset))


def pointers_to_first_directory(count):
    # The first directory: orientation 6, then Exif and GPS pointers in turn, all aiming at itself.
    return tiff(directory([ORIENTATION_6] + [(GPS_POINTER if i % 2 else EXIF_POINTER, 4, 1, 8)
                                             for i in range(count)]))


def self_pointing_directory():
    return tiff(directory([ORIENTATION_6, (EXIF_POINTER, 4, 1, 8)], 8))


def nested_directories(depth):
    # Each directory points at the next with an Exif, GPS or Interop pointer in turn.
    kinds = (EXIF_POINTER, GPS_POINTER, INTEROP_POINTER)
    at = 8 + 2 + 2 * 12 + 4
    out = directory([ORIENTATION_6, (kinds[0], 4, 1, at)])
    for level in range(1, depth):
        at += 2 + 12 + 4
        out += directory([(kinds[level % 3], 4, 1, at)])
    return tiff(out + directory([]))


def jpeg_with_exif(jpeg, block):
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", 2 + 6 + len(block)) + b"Exif\x00\x00" + block + jpeg[2:]


def exif_body(jpeg):
    # The block of the first APP1 segment of an encoder-written JPEG, after "Exif\0\0".
    at = jpeg.index(b"\xff\xe1")
    length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    return jpeg[at + 10:at + 2 + length]


with open(os.path.join("corpus", "jpeg_decode", "rgb_6x5"), "rb") as source:
    plain_jpeg = source.read()
with open(os.path.join("corpus", "jpeg_decode", "exif_orientation"), "rb") as source:
    write("exif", "encoder_orientation", exif_body(source.read()))
hostile_exif = [("pointers_3000", pointers_to_first_directory(3000)), ("pointers_160", pointers_to_first_directory(160)),
                ("self_pointing", self_pointing_directory()), ("nested_1000", nested_directories(1000))]
for name, block in hostile_exif:
    write("exif", name, block)
    write("jpeg_decode", "exif_" + name, jpeg_with_exif(plain_jpeg, block))
write("exif", "big_endian", b"MM\x00*\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
      b"\x00\x00\x00\x00")


# Reproducers of pictures whose headers promise far more than their data holds (decoder_limits_test and
# hostile_decode_test build the same in memory).
def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def jpeg_without_data(width, height, components, progressive, scans, ended, after_first_scan=b""):
    """One all-ones quantisation table, one-code Huffman tables, the frame, then scan headers without
    entropy data: a DC scan of every component, then AC scans of one component each. `after_first_scan`
    goes between the first scan header and the next marker."""
    out = b"\xff\xd8" + jpeg_segment(0xDB, b"\x00" + b"\x01" * 64)
    out += jpeg_segment(0xC2 if progressive else 0xC0, struct.pack(">BHHB", 8, height, width, components) +
                        b"".join(bytes([c, 0x11, 0]) for c in range(1, components + 1)))
    for table in (0x00, 0x10):
        out += jpeg_segment(0xC4, bytes([table, 1]) + bytes(15) + b"\x00")
    for scan in range(scans):
        if scan == 0:
            header = bytes([components]) + b"".join(bytes([c, 0]) for c in range(1, components + 1))
            header += bytes([0, 0 if progressive else 63, 0])
        else:
            header = bytes([1, 1 + scan % components, 0, 1, 63, 0])
        out += jpeg_segment(0xDA, header)
        if scan == 0:
            out += after_first_scan
    return out + (b"\xff\xd9" if ended else b"")


def refinement_runs(width, height, refinements):
    """A grey progressive JPEG whose DC scan holds a bit a block and whose AC refinement scans are runs of
    end-of-band codes of 32,767 blocks each: every block visited in every scan for a few bytes."""
    out = b"\xff\xd8" + jpeg_segment(0xDB, b"\x00" + b"\x01" * 64)
    out += jpeg_segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))
    for table, symbol in ((0x00, 0x00), (0x10, 0xE0)):
        out += jpeg_segment(0xC4, bytes([table, 1]) + bytes(15) + bytes([symbol]))
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out += jpeg_segment(0xDA, bytes([1, 1, 0, 0, 0, 0])) + bytes((blocks + 7) // 8)
    runs = (blocks + 32766) // 32767
    bits = "".join("0" + "1" * 14 for _ in range(runs))
    bits += "1" * (-len(bits) % 8)
    data = b"".join(bytes([int(bits[i:i + 8], 2)]) + (b"\x00" if bits[i:i + 8] == "11111111" else b"")
                    for i in range(0, len(bits), 8))
    for _ in range(refinements):
        out += jpeg_segment(0xDA, bytes([1, 1, 0, 1, 63, 0x10])) + data
    return out + b"\xff\xd9"


write("jpeg_decode", "progressive-1000-scans-8000x8000.jpg", jpeg_without_data(8000, 8000, 1, True, 1000, True))
write("jpeg_decode", "progressive-colour-8000x8000.jpg", jpeg_without_data(8000, 8000, 3, True, 10, True))
write("jpeg_decode", "progressive-header-60000x60000.jpg", jpeg_without_data(60000, 60000, 1, True, 1, False))
write("jpeg_decode", "baseline-header-60000x60000.jpg", jpeg_without_data(60000, 60000, 1, False, 1, False))
write("jpeg_decode", "baseline-cut-before-data-7000x5700.jpg", jpeg_without_data(7000, 5700, 3, False, 1, False))
write("jpeg_decode", "baseline-data-stops-at-end-marker-7000x5700.jpg",
      jpeg_without_data(7000, 5700, 3, False, 1, False) + b"\x00\x00\xff\xd9")
for name, between in (("tem", b"\xff\x01"), ("restart", b"\xff\xd3"), ("fill", b"\xff" * 1000)):
    write("jpeg_decode", "progressive-1000-scans-%s-8000x8000.jpg" % name,
          jpeg_without_data(8000, 8000, 1, True, 1000, True, between))
write("jpeg_decode", "progressive-20000-scans-64x64.jpg", jpeg_without_data(64, 64, 1, True, 20000, True))
write("jpeg_decode", "refinement-runs-11-scans-8000x8000.jpg", refinement_runs(8000, 8000, 10))
with open(os.path.join("corpus", "jpeg_decode", "rgb_6x5"), "rb") as source:
    small = source.read()
video = b"\x00\x00\x00\x18ftypisom\x00\x00\x02\x00" + bytes(range(251)) * 16
write("jpeg_decode", "video-after-end-marker.jpg", small + video)
# The same video declared in an XMP block, as phones declare it: the container's items and their lengths.
xmp = (b"http://ns.adobe.com/xap/1.0/\x00<x:xmpmeta><Container:Directory><rdf:Seq>"
       b"<Container:Item Item:Semantic=\"Primary\" Item:Length=\"0\" Item:Padding=\"0\"/>"
       b"<Container:Item Item:Semantic=\"MotionPhoto\" Item:Length=\"%d\"/>"
       b"</rdf:Seq></Container:Directory></x:xmpmeta>" % len(video))
write("jpeg_decode", "video-declared-in-xmp.jpg", small[:2] + jpeg_segment(0xE1, xmp) + small[2:] + video)


def jpeg_marker_at(jpeg, code):
    """Where the first marker `code` stands, walking the segments up to the first scan header."""
    at = 2
    while jpeg[at] == 0xFF:
        if jpeg[at + 1] == code:
            return at
        at += 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
    raise ValueError("no marker %02x" % code)


def jpeg_segment_at(jpeg, at):
    return jpeg[at:at + 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]]


def with_byte(data, at, value):
    return data[:at] + bytes([value]) + data[at + 1:]


# Headers libjpeg refuses before the first row (and arithmetic coding, which the decoder refuses), or only
# after the last (a second baseline scan, a reserved marker after the scan data); many segments before the
# frame (hostile_decode_test and image_probe_test build the same in memory).
frame_at = jpeg_marker_at(small, 0xC0)
scan_at = jpeg_marker_at(small, 0xDA)
write("jpeg_decode", "second-frame-header.jpg",
      small[:frame_at] + jpeg_segment_at(small, frame_at) + small[frame_at:])
write("jpeg_decode", "scan-names-component-9.jpg", with_byte(small, scan_at + 5, 9))
write("jpeg_decode", "baseline-scan-repeated.jpg", small[:-2] + small[scan_at:-2] + b"\xff\xd9")
write("jpeg_decode", "reserved-marker-after-scan.jpg", small[:-2] + b"\xff\x02\xff\xd9")
write("jpeg_decode", "reserved-marker-before-scan.jpg", small[:scan_at] + b"\xff\x02\x00\x02" + small[scan_at:])
no_tables = small
while True:
    try:
        at = jpeg_marker_at(no_tables, 0xDB)
    except ValueError:
        break
    no_tables = no_tables[:at] + no_tables[at + len(jpeg_segment_at(no_tables, at)):]
write("jpeg_decode", "no-quantisation-table.jpg", no_tables)
sampled = small
for component, factors in enumerate((0x31, 0x21, 0x21)):
    sampled = with_byte(sampled, frame_at + 10 + 3 * component + 1, factors)
write("jpeg_decode", "sampled-3x1-2x1-2x1.jpg", sampled)
progressive = jpeg_without_data(64, 64, 1, True, 3, True)
write("jpeg_decode", "progressive-first-scan-leaves-out-14-bits.jpg",
      with_byte(progressive, jpeg_marker_at(progressive, 0xDA) + 5 + 2 + 2, 0x0E))
baseline = jpeg_without_data(16000, 16000, 3, False, 1, True)
write("jpeg_decode", "arithmetic-16000x16000.jpg", with_byte(baseline, jpeg_marker_at(baseline, 0xC0) + 1, 0xC9))
scans = jpeg_without_data(8000, 8000, 1, True, 24, True)
write("jpeg_decode", "arithmetic-progressive-24-scans-8000x8000.jpg",
      with_byte(scans, jpeg_marker_at(scans, 0xC2) + 1, 0xCA))
write("jpeg_decode", "200-segments-before-frame.jpg", small[:2] + jpeg_segment(0xFE, b"note") * 200 + small[2:])


# APP1 padding before the frame and after the scan, an EXIF block first and another after the scan: only the
# first is kept.
with open(os.path.join("corpus", "jpeg_decode", "exif_orientation"), "rb") as source:
    oriented = source.read()
app1 = b"".join(jpeg_segment(0xE1, bytes([0x20 + i]) * 1000) for i in range(16))
exif_at = oriented.index(b"\xff\xe1")
exif_end = exif_at + 2 + struct.unpack(">H", oriented[exif_at + 2:exif_at + 4])[0]
write("jpeg_decode", "app1-padding-around-scan.jpg", oriented[:exif_end] + app1 + oriented[exif_end:-2] + app1 +
      oriented[exif_at:exif_end] + oriented[-2:])

rows_16_bytes = zlib.compress(bytes(16), 9)
write("png_decode", "image-data-short-of-7999x7999.png",
      b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 7999, 7999, 8, 0, 0, 0, 0)) +
      chunk(b"IDAT", rows_16_bytes) + chunk(b"IEND", b""))

write("gif_decode", "one-pixel-frame-on-7999x7999-screen.gif", gif(7999, 7999, [(0, 0, 1, 1, 1)]))
write("gif_decode", "frames-at-opposite-corners-of-7999x7999.gif",
      gif(7999, 7999, [(0, 0, 1, 1, 1), (7998, 7998, 1, 1, 1)]))
# 23.5 KB of image data after the last frame's end code: no frame uses it, yet it is enough to fill the
# screen at LZW's best.
corners = gif(7999, 7999, [(0, 0, 1, 1, 1), (7998, 7998, 1, 1, 1)])
unused = b"".join(b"\xff" + bytes([i]) * 255 for i in range(95))
write("gif_decode", "corner-frames-with-unused-data-7999x7999.gif", corners[:-2] + unused + corners[-2:])
two_frames = gif(8, 8, [(0, 0, 8, 8, 1), (0, 0, 8, 8, 1)])
write("gif_decode", "cut-in-second-frame.gif", two_frames[:len(two_frames) * 3 // 4])

# Phones append a video after a picture's end mark.
video = b"\x00\x00\x00\x18ftypisom\x00\x00\x02\x00" + bytes(range(251)) * 16
write("png_decode", "video-after-iend.png", png(3, 2) + video)
write("gif_decode", "video-after-trailer.gif", two_frames + video)


def webp_chunk(fourcc, payload):
    return fourcc + struct.pack("<I", len(payload)) + payload + (b"\x00" if len(payload) % 2 else b"")


# A 1 × 1 lossless pixel, as libwebp's encoder writes it.
ONE_PIXEL_VP8L = bytes.fromhex("2f000000000750b22257a6ff8188e87f00")


def one_pixel_animation(corners):
    """A 7999 x 7999 canvas with a one-pixel frame at each (x, y) of `corners` (even offsets)."""
    animation = webp_chunk(b"VP8X", b"\x12\x00\x00\x00" + (7998).to_bytes(3, "little") * 2)
    animation += webp_chunk(b"ANIM", bytes(6))
    for x, y in corners:
        animation += webp_chunk(b"ANMF", (x // 2).to_bytes(3, "little") + (y // 2).to_bytes(3, "little") + bytes(6) +
                                (100).to_bytes(3, "little") + b"\x00" + webp_chunk(b"VP8L", ONE_PIXEL_VP8L))
    return b"RIFF" + struct.pack("<I", len(animation) + 4) + b"WEBP" + animation


write("webp_decode", "one-pixel-frame-on-7999x7999-canvas.webp", one_pixel_animation([(0, 0)]))
write("webp_decode", "frames-at-opposite-corners-of-7999x7999.webp", one_pixel_animation([(0, 0), (7998, 7998)]))

write("json", "object", '{"id": "a", "items": [1, 2.5, null, {"x": [true, false]}], "s": "\\u00e9\\n"}')
write("json", "deep", "[" * 300 + "]" * 300)
write("json", "numbers", "[1e308, -0, 18446744073709551615, -9223372036854775808, 0.1]")

write("property_list", "dict",
      '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
      '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0"><dict><key>a</key>'
      '<array><string>x</string><integer>3</integer><real>2.5</real><true/><date>2020-01-01T00:00:00Z</date>'
      '<data>AAEC</data></array></dict></plist>')

write("strings_table", "plain", '/* comment */\n"key" = "value";\n"quoted \\"inner\\"" = "line\\nbreak";\n')
write("strings_table", "utf16", "\ufeff\"k\" = \"\u00e9\";\n".encode("utf-16-le"))


def zipped(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return buffer.getvalue()


write("zip_extract", "ordinary", zipped([("config.json", "{}"), ("images/", ""), ("images/a.txt", "a" * 50)]))
write("zip_extract", "names_as_written", zipped([("100%.txt", "a"), ("a%20b.txt", "b"), ("%2e%2e/x", "c")]))
write("zip_extract", "traversal", zipped([("ok.txt", "1"), ("../evil.txt", "x")]))

for name, text in [("plain", "a/b.png"), ("dots", "a/../../x"), ("escapes", "%2e%2e%2fx"),
                   ("percent", "100%.txt"), ("absolute", "/etc/passwd")]:
    write("safe_join", name, text)


def box(kind, body):
    return struct.pack(">I", len(body) + 8) + kind + body


def full_box(kind, version, flags, body):
    return box(kind, struct.pack(">I", version << 24 | flags) + body)


def ispe(width, height):
    return full_box(b"ispe", 0, 0, struct.pack(">II", width, height))




def heif(items, references=(), primary=1, brand=b"heic"):
    """A HEIF file of `items` (id, type, data, properties, in idat), as testkit/HeifFiles.h writes them."""
    properties = []
    for _, _, _, props, _ in items:
        for prop in props:
            if prop not in properties:
                properties.append(prop)
    wide = len(properties) > 127
    ipma = struct.pack(">I", len(items))
    for item_id, _, _, props, _ in items:
        ipma += struct.pack(">HB", item_id, len(props))
        for prop in props:
            index = properties.index(prop) + 1
            ipma += struct.pack(">H", index | 0x8000) if wide else bytes([index | 0x80])
    iprp = box(b"iprp", box(b"ipco", b"".join(properties)) + full_box(b"ipma", 0, 1 if wide else 0, ipma))
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", len(items)) + b"".join(
        full_box(b"infe", 2, 0, struct.pack(">HH", item_id, 0) + kind + b"\x00") for item_id, kind, _, _, _ in items))
    iref = full_box(b"iref", 0, 0, b"".join(
        box(kind, struct.pack(">HH", source, len(targets)) + b"".join(struct.pack(">H", t) for t in targets))
        for kind, source, targets in references)) if references else b""
    idat = b"".join(data for _, _, data, _, in_idat in items if in_idat)

    def meta(mdat_body):
        iloc = b"\x44\x00" + struct.pack(">H", len(items))
        in_mdat = in_idat_at = 0
        for item_id, _, data, _, in_idat in items:
            offset = in_idat_at if in_idat else mdat_body + in_mdat
            iloc += struct.pack(">HHHHII", item_id, 1 if in_idat else 0, 0, 1, offset, len(data))
            if in_idat:
                in_idat_at += len(data)
            else:
                in_mdat += len(data)
        body = (full_box(b"hdlr", 0, 0, bytes(4) + b"pict" + bytes(13)) + full_box(b"pitm", 0, 0, struct.pack(">H", primary)) +
                iinf + iref + iprp + full_box(b"iloc", 1, 0, iloc) + (box(b"idat", idat) if idat else b""))
        return full_box(b"meta", 0, 0, body)

    ftyp = box(b"ftyp", brand + bytes(4) + b"mif1" + brand + b"miaf")
    mdat_body = len(ftyp) + len(meta(0)) + 8
    return ftyp + meta(mdat_body) + box(b"mdat", b"".join(data for _, _, data, _, in_idat in items if not in_idat))


def property_box(heif_file, kind):
    """The first property box of `kind` in a HEIF file."""
    at = heif_file.index(kind) - 4
    return heif_file[at:at + struct.unpack(">I", heif_file[at:at + 4])[0]]


def coded(length, fill=0):
    """Filler coded data of `length` bytes that starts as HEVC data does: one NAL unit (a slice) of 4
    length bytes."""
    return struct.pack(">I", length - 4) + b"\x02\x01" + bytes([fill]) * (length - 6)


def grid(rows, columns, width, height, tile_width=64, tile_height=64):
    descriptor = bytes([0, 0, rows - 1, columns - 1]) + struct.pack(">HH", width, height)
    tiles = [(2 + t, b"hvc1", coded(16, t % 256), [HVCC, ispe(tile_width, tile_height)], False)
             for t in range(rows * columns)]
    return [(1, b"grid", descriptor, [ispe(width, height)], True)] + tiles, [(b"dimg", 1, [t[0] for t in tiles])]


def heif_encoded(width, height, avif):
    """A photo coded by libheif's own encoder program (Debian's libheif-examples)."""
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "photo.png")
        coded = os.path.join(folder, "photo.avif" if avif else "photo.heic")
        with open(source, "wb") as out:
            out.write(png(width, height))
        subprocess.run(["heif-enc", "-q", "50", "-t", "32"] + (["-A"] if avif else []) + [source, "-o", coded],
                       check=True, stdout=subprocess.DEVNULL)
        with open(coded, "rb") as result:
            return result.read()


# The container's reader: photos as heif-enc codes them, turned, cropped and mirrored as the boxes say,
# grids, and the hostile files of the tables. The reader does not decode, so their coded data is filler
# (that starts as HEVC data does);
# their configuration is a 64 x 64 picture's, whose size the reader checks against the declared one.
HVCC = property_box(heif_encoded(64, 64, False), b"hvcC")
photo_heic = heif_encoded(64, 48, False)
write("heif_container", "photo-64x48-thumbnail.heic", photo_heic)
write("heif_container", "photo-64x48-thumbnail.avif", heif_encoded(64, 48, True))
write("heif_container", "cut-in-its-data.heic", photo_heic[:len(photo_heic) - 10])
write("heif_container", "cut-in-its-meta.heic", photo_heic[:120])
turned = [(1, b"hvc1", coded(32), [HVCC, ispe(64, 64), box(b"clap", struct.pack(">8I", 50, 1, 30, 1, 0, 1, 0, 1)),
                                   box(b"irot", b"\x01"), box(b"imir", b"\x01")], False),
          (2, b"hvc1", coded(16), [HVCC, ispe(64, 64), box(b"clap", struct.pack(">8I", 50, 1, 30, 1, 0, 1, 0, 1)),
                                   box(b"irot", b"\x01")], False)]
write("heif_container", "cropped-turned-mirrored-with-thumbnail.heic", heif(turned, [(b"thmb", 2, [1])]))
write("heif_container", "grid-2x2.heic", heif(*grid(2, 2, 100, 120)))
write("heif_container", "grid-60000x60000-over-2x2-tiles.heic", heif(*grid(2, 2, 60000, 60000)))
# Past the most tiles a grid may have (the tables' row has 10,000: a seed of them would be 600 KB).
write("heif_container", "grid-of-1056-tiles.heic", heif(*grid(32, 33, 2112, 2048)))
write("heif_container", "grid-16000x16000-of-tiles-declared-8000.heic", heif(*grid(2, 2, 16000, 16000, 8000, 8000)))
write("heif_container", "grid-8000x8000-of-tiles-declared-4000.heic", heif(*grid(2, 2, 8000, 8000, 4000, 4000)))
items, references = grid(2, 2, 100, 100)
write("heif_container", "grid-naming-itself.heic", heif(items, [(b"dimg", 1, [2, 3, 4, 1])]))
write("heif_container", "own-thumbnail.heic", heif(turned[:1], [(b"thmb", 1, [1])]))
write("heif_container", "alpha-of-another-size.heic",
      heif(turned[:1] + [(3, b"hvc1", coded(8), [HVCC, ispe(8, 8), full_box(b"auxC", 0, 0, b"urn:mpeg:hevc:2015:auxid:1\x00")],
                          False)], [(b"auxl", 3, [1])]))
write("heif_container", "data-past-its-end.heic", heif(turned[:1])[:-8])
ftyp_length = struct.unpack(">I", photo_heic[:4])[0]
write("heif_container", "box-of-2-to-the-64.heic", photo_heic[:ftyp_length] + b"\x00\x00\x00\x01mdat" + b"\xff" * 8)
with open(os.path.join("corpus", "jpeg_decode", "rgb_6x5"), "rb") as source:
    write("heif_container", "jpeg-named-heic.heic", source.read())


def heif_of_boxes(meta_boxes, items=1):
    """A file whose meta holds `items` items of no data (type hvc1) and `meta_boxes` after them."""
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", items) + b"".join(
        full_box(b"infe", 2, 0, struct.pack(">HH", item_id, 0) + b"hvc1\x00") for item_id in range(1, items + 1)))
    body = (full_box(b"hdlr", 0, 0, bytes(4) + b"pict" + bytes(13)) + full_box(b"pitm", 0, 0, struct.pack(">H", 1)) +
            iinf + b"".join(meta_boxes))
    return box(b"ftyp", b"heic" + bytes(4) + b"mif1heicmiaf") + full_box(b"meta", 0, 0, body)


def zero_width_iloc(items, extents):
    """An iloc box whose offsets, lengths, base offsets and indices are 0 bytes wide: each of its `items`
    declares `extents` extents that take no bytes."""
    return full_box(b"iloc", 0, 0, b"\x00\x00" + struct.pack(">H", items) + b"".join(
        struct.pack(">HHH", item_id, 0, extents) for item_id in range(1, items + 1)))


# The fuzzer's two reproducers of a reading that walked what it did not keep: an iloc of 0-byte fields over
# many items, each of 65,535 extents, and ten such boxes of 16,384 items in one meta.
write("heif_container", "zero-width-iloc-over-4000-items.heic", heif_of_boxes([zero_width_iloc(4000, 65535)]))
write("heif_container", "ten-iloc-boxes-of-16384-items.heic",
      heif_of_boxes([zero_width_iloc(16384, 65535)] * 10))

# The header probe and the decode at a target size start from the decoders' seeds; a decode target's
# first three bytes choose its box (width, height) and fit.
for target in ("png_decode", "jpeg_decode", "webp_decode", "gif_decode", "svg_decode", "heif_container"):
    for name in sorted(os.listdir(os.path.join("corpus", target))):
        with open(os.path.join("corpus", target, name), "rb") as source:
            data = source.read()
        if target != "svg_decode":
            write("image_probe", target + "_" + name, data)
        write("decode_target", target + "_" + name, bytes([63, 47, 0]) + data)
write("decode_target", "png_fill_1x1", bytes([0, 0, 1]) + png(3, 2))


def reply(head, body=b""):
    return head.replace("\n", "\r\n").encode() + b"\r\n" + body


picture = png(3, 2)
write("storage_download", "image", reply("HTTP/1.1 200 OK\nContent-Type: image/png\nContent-Length: %d\n" % len(picture),
                                         picture))
write("storage_download", "redirect_elsewhere", reply("HTTP/1.1 302 Found\nLocation: @ELSEWHERE@/x.png\n"
                                                      "Content-Length: 0\n"))
write("storage_download", "redirect_scheme_relative", reply("HTTP/1.1 301 Moved\nLocation: //@ELSEWHERE@/x\n"
                                                            "Content-Length: 0\n"))
write("storage_download", "redirect_same_origin", reply("HTTP/1.1 307 Temporary\nLocation: /public/results/b.png\n"
                                                        "Content-Length: 0\n"))
write("storage_download", "length_over_limit", reply("HTTP/1.1 200 OK\nContent-Type: image/png\n"
                                                     "Content-Length: 40000000\n", picture))
write("storage_download", "html", reply("HTTP/1.1 200 OK\nContent-Type: text/html\nContent-Length: 13\n",
                                        b"<html></html>"))
write("storage_download", "chunked", reply("HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n",
                                           b"%x\r\n" % len(picture) + picture + b"\r\n0\r\n\r\n"))
write("storage_download", "not_found", reply("HTTP/1.1 404 Not Found\nContent-Length: 9\n", b"NoSuchKey"))
write("storage_download", "folded_field", reply("HTTP/1.1 200 OK\nX-A: 1\n  continued\nContent-Length: 2\n", b"ab"))
write("storage_download", "truncated", reply("HTTP/1.1 200 OK\nContent-Length: 1000\n", picture))


# Requests as the sandboxed worker reads them (worker_request_fuzz.cpp): records of the descriptors a packet
# carries (a size for each, an index into kFileSizes), a flags byte (1: truncated) and the packet.
AREA_INPUT = 1 << 20
SIZES = {0: 0, 1: 1, 7: 2, 64: 3, 4096: 4, 4097: 5, 65536: 6, AREA_INPUT + (4 << 20): 7}
NONE, KEPT, FILE = 0, 1, 2


def extent(place=NONE, kept=0, offset=0, size=0):
    return struct.pack("<IIQQ", place, kept, offset, size)


def request(serial, inp=extent(), out=extent(), handed=0, parameters=b"", kind=1, magic=0x51525743,
            parameter_bytes=None):
    count = len(parameters) if parameter_bytes is None else parameter_bytes
    return struct.pack("<IIIIII", magic, kind, serial, count, handed, 0) + inp + out + parameters


def record(packet, files=(), flags=0):
    return (bytes([len(files)] + [SIZES[size] for size in files]) + bytes([flags])
            + struct.pack("<H", len(packet)) + packet)


AREA = AREA_INPUT + (4 << 20)
icon = struct.pack("<IIdd", 64, 64, 64.0, 64.0)
write("worker_request", "icon_in_the_area_twice",
      record(request(1, extent(KEPT, 0, 0, 100), extent(KEPT, 0, AREA_INPUT, 64 * 64 * 4), 1, icon), [AREA])
      + record(request(2, extent(KEPT, 0, 0, 90), extent(KEPT, 0, AREA_INPUT, 64 * 64 * 4), 0, icon)))
write("worker_request", "files_of_its_own",
      record(request(1, extent(FILE, 0, 0, 4096), extent(FILE, 0, 0, 65536), 0, icon), [4096, 65536]))
write("worker_request", "kept_buffer_session",
      record(request(1, extent(), extent(KEPT, 1, 0, 65536), 2, b"load"), [65536])
      + record(request(2, extent(), extent(KEPT, 1, 0, 4096), 0, b"frame 1"))
      + record(request(3, extent(), extent(KEPT, 1, 0, 65536), 2, b"smaller buffer"), [4096])
      + record(request(4, extent(), extent(KEPT, 1, 0, 4096), 0, b"frame 2")))
write("worker_request", "input_and_output_overlap",
      record(request(1, extent(KEPT, 0, 0, 100), extent(KEPT, 0, 50, 100), 1), [AREA]))
write("worker_request", "offset_past_the_end",
      record(request(1, extent(KEPT, 0, 0, 10), extent(KEPT, 0, 2 ** 64 - 1, 2), 1), [AREA]))
write("worker_request", "kept_buffer_never_handed", record(request(1, extent(), extent(KEPT, 3, 0, 1))))
write("worker_request", "descriptors_missing", record(request(1, extent(KEPT, 0, 0, 10), extent(), 1)))
write("worker_request", "descriptors_to_spare", record(request(1), [64, 64, 64]))
write("worker_request", "parameters_longer_than_the_packet", record(request(1, parameter_bytes=300)))
write("worker_request", "parameters_over_the_limit", record(request(1, parameters=b"p" * 257)))
write("worker_request", "truncated", record(request(1, extent(FILE, 0, 0, 64), extent(), 0), [64], 1))
write("worker_request", "file_shorter_than_said",
      record(request(1, extent(FILE, 0, 0, 100), extent(FILE, 0, 0, 64), 0), [64, 64]))
write("worker_request", "empty_file_handed_as_kept", record(request(1, extent(), extent(KEPT, 2, 0, 0), 4), [0]))
write("worker_request", "unknown_place", record(request(1, extent(7, 0, 0, 1))))
write("worker_request", "nothing_with_a_size", record(request(1, extent(NONE, 0, 0, 5))))
write("worker_request", "every_buffer_handed", record(request(1, handed=0xff), [4096] * 8))
write("worker_request", "buffer_past_the_last", record(request(1, handed=0x100), [4096]))
write("worker_request", "another_magic", record(request(1, magic=0x53564731)))
write("worker_request", "short_packet", record(b"CWRQ\x01\x00"))
# Animation files as cover packages bring them (animation_check): ordinary ones, and ones at or past what the
# check must refuse or rewrite.
def still(value):
    return {"a": 0, "k": value}


def transform(position):
    return {"o": still(100), "r": still(0), "p": still(position), "a": still([0, 0, 0]), "s": still([100, 100, 100])}


def animation(layers, assets=None):
    return {"v": "5.7.0", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100, "assets": assets or [], "layers": layers}


def shape_layer(shapes, index=1):
    return {"ty": 4, "ind": index, "ip": 0, "op": 30, "st": 0, "ks": transform([0, 0, 0]), "shapes": shapes}


def box():
    return [{"ty": "rc", "p": still([50, 50]), "s": still([20, 20]), "r": still(0)},
            {"ty": "fl", "c": still([1, 0, 0, 1]), "o": still(100)}]


def write_json(target, name, document):
    write(target, name, json.dumps(document, separators=(",", ":")))


def image_layer(reference):
    return {"ty": 2, "ind": 1, "refId": reference, "ip": 0, "op": 30, "st": 0, "ks": transform([0, 0, 0])}


picture_uri = "data:image/png;base64," + base64.b64encode(png(3, 2)).decode()
write_json("animation_check", "box", animation([shape_layer(box())]))
write_json("animation_check", "embedded_image",
           animation([image_layer("i")], [{"id": "i", "w": 20, "h": 20, "u": "", "p": picture_uri, "e": 1}]))
write_json("animation_check", "image_with_an_odd_id",
           animation([image_layer("a\"b\\c\u0001é")],
                     [{"id": "a\"b\\c\u0001é", "w": 20.6, "h": -3, "u": "", "p": picture_uri, "e": 1}]))
write_json("animation_check", "image_by_name",
           animation([image_layer("i")], [{"id": "i", "w": 20, "h": 20, "u": "images/", "p": "../secret.png", "e": 0}]))
write_json("animation_check", "image_behind_precomp",
           animation([image_layer("i")], [{"id": "i", "layers": [], "w": 20, "h": 20, "p": picture_uri, "e": 1}]))
write_json("animation_check", "precomp_behind_image",
           animation([image_layer("i")], [{"id": "i", "p": "x.png", "e": 0, "layers": []}]))
write_json("animation_check", "repeater_of_10e9",
           animation([shape_layer(box() + [{"ty": "rp", "c": still(1e9), "o": still(0), "m": 1,
                                            "tr": {"ty": "tr", "p": still([0.001, 0]), "a": still([0, 0]),
                                                   "s": still([100, 100]), "r": still(0), "so": still(100),
                                                   "eo": still(100)}}])]))
fan_out = [{"id": "level_%d" % level,
            "layers": [{"ty": 0, "ind": copy + 1, "refId": "level_%d" % (level + 1), "w": 100, "h": 100, "ip": 0,
                        "op": 30, "st": 0, "ks": transform([copy, 0, 0])} for copy in range(10)]}
           for level in range(8)] + [{"id": "level_8", "layers": [shape_layer(box())]}]
write_json("animation_check", "precomps_10_times_over_8_levels",
           animation([{"ty": 0, "ind": 1, "refId": "level_0", "w": 100, "h": 100, "ip": 0, "op": 30, "st": 0,
                       "ks": transform([0, 0, 0])}], fan_out))
write_json("animation_check", "ellipse_10e9_wide",
           animation([shape_layer([{"ty": "el", "p": still([50, 50]), "s": still([1e9, 1e9])}, box()[1]])]))
write_json("animation_check", "nested_500_deep", json.loads("[" * 500 + "]" * 500))
write("animation_check", "truncated", json.dumps(animation([shape_layer(box())]))[:120])


# Requests of an animation session as the worker reads them (animation_requests): the kind (0 a load, 1 a
# frame), the output's room (4 bytes, little-endian), then the parameters.
def session_request(kind, room, parameters=b""):
    return bytes([kind]) + struct.pack("<I", room) + parameters


def frame_parameters(index, width, height):
    return struct.pack("<IIII", index, width, height, 0)


write("animation_requests", "load", session_request(0, 0))
write("animation_requests", "load_with_parameters", session_request(0, 0, b"\x01\x02"))
write("animation_requests", "frame_64", session_request(1, 64 * 64 * 4, frame_parameters(0, 64, 64)))
write("animation_requests", "frame_last_100x50", session_request(1, 100 * 50 * 4, frame_parameters(29, 100, 50)))
write("animation_requests", "frame_past_the_last", session_request(1, 64 * 64 * 4, frame_parameters(30, 64, 64)))
write("animation_requests", "frame_room_too_small", session_request(1, 64 * 64 * 4 - 1, frame_parameters(0, 64, 64)))
write("animation_requests", "frame_of_no_width", session_request(1, 0, frame_parameters(0, 0, 64)))
write("animation_requests", "frame_wider_than_any", session_request(1, 4097 * 4 * 1, frame_parameters(0, 4097, 1)))
write("animation_requests", "frame_short_parameters", session_request(1, 64 * 64 * 4, frame_parameters(0, 64, 64)[:12]))
