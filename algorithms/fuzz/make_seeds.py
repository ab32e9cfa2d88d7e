#!/usr/bin/env python3
"""Writes the seed corpus of the metadata fuzz targets into corpus/ (run from this folder)."""
import os
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


SIGNATURE = b"\x89PNG\r\n\x1a\n"
IHDR = chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
IDAT = chunk(b"IDAT", zlib.compress(b"\x00" + b"\x10\x20\x30" * 2 + b"\x00" + b"\x40\x50\x60" * 2))
IEND = chunk(b"IEND", b"")
PROFILE = struct.pack(">I", 172) + b"\x00" * 4 + b"\x02\x10\x00\x00mntrRGB XYZ " + b"\x00" * 12 + b"acsp"
PROFILE += b"\x00" * (172 - len(PROFILE))
ICCP = chunk(b"iCCP", b"seed\x00\x00" + zlib.compress(PROFILE))
EXIF = chunk(b"eXIf", b"MM\x00\x2a\x00\x00\x00\x08" + bytes(range(16)))


def png(*chunks):
    return SIGNATURE + IHDR + b"".join(chunks)


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


SOI, EOI = b"\xff\xd8", b"\xff\xd9"
APP0 = segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
DQT = segment(0xDB, b"\x00" + bytes(range(1, 65)))
SOS = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00") + b"\x12\x34\xff\x00\x56"


def icc(part, parts, data):
    return segment(0xE2, b"ICC_PROFILE\x00" + bytes([part, parts]) + data)


def jpeg(*segments):
    return SOI + b"".join(segments) + SOS + EOI


def two(origin, data):
    return struct.pack(">H", len(origin)) + origin + data


SEEDS = {
    "add_png_info": {
        "both_into_plain": two(png(ICCP, EXIF, IDAT, IEND), png(IDAT, IEND)),
        "iccp_after_idat": two(png(EXIF, IDAT, ICCP, IEND), png(ICCP, IDAT, IEND)),
        "origin_cut_in_chunk": two(png(ICCP, EXIF, IDAT, IEND)[:50], png(IDAT, IEND)),
        "huge_length": two(png(b"\x7f\xff\xff\xf0iCCP", IDAT, IEND), png(IDAT, IEND)),
        "jpeg_input": two(png(ICCP, IDAT, IEND), jpeg(APP0)),
        "short_input": two(png(ICCP, IDAT, IEND), SIGNATURE + IHDR[:10]),
    },
    "remove_png_info": {
        "two_iccp": png(ICCP, IDAT, ICCP, IEND),
        "plain": png(EXIF, IDAT, IEND),
        "trailing_bytes": png(ICCP, IDAT, IEND) + b"tail",
        "missing_iend": png(ICCP, IDAT),
        "huge_length": png(b"\xff\xff\xff\xffiCCP", IDAT, IEND),
        "zero_length_chunks": png(chunk(b"tEXt", b""), chunk(b"iCCP", b""), IDAT, IEND),
        "iend_with_data": png(ICCP, IDAT, chunk(b"IEND", b"0123456789")),
    },
    "add_jpeg_info": {
        "profile_into_jfif": two(jpeg(APP0, icc(1, 1, b"profile"), DQT), jpeg(APP0, DQT)),
        "split_profile_replaces": two(jpeg(icc(1, 2, b"first"), icc(2, 2, b"second")),
                                      jpeg(APP0, icc(1, 1, b"own"), DQT)),
        "zero_length_segment": two(SOI + b"\xff\xe1\x00\x00" + icc(1, 1, b"p") + EOI, jpeg(APP0)),
        "length_past_end": two(SOI + b"\xff\xe2\xff\xff" + b"ICC_PROFILE\x00", jpeg(APP0)),
        "input_without_segments": two(jpeg(icc(1, 1, b"profile")), SOI),
        "png_input": two(jpeg(icc(1, 1, b"profile")), png(IDAT, IEND)),
    },
}

for entry, seeds in SEEDS.items():
    os.makedirs(os.path.join("corpus", entry), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join("corpus", entry, name), "wb") as out:
            out.write(data)
