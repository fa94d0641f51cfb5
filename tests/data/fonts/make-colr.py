#!/usr/bin/env python3
"""Writes VornColors.ttf, a TrueType font of colour layers (COLR version 0, CPAL) that the
colour glyph tests read.

The file is kept in the tree; this script says what it holds and remakes it:
    python3 tests/data/fonts/make-colr.py
Family "Vorn Colors", 1000 units to the em. U+E000 is a square of two layers: an opaque red
square from 0 to 800 units, and over its middle a blue one of alpha 128 from 300 to 500. At
20 pixels every edge falls between two pixels, so each pixel is one layer's colour or their
blend. Its own outline, drawn by a renderer without colour, is the large square.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

UNITS_PER_EM = 1000
# Glyph 0 .notdef (empty), 1 the base glyph, 2 and 3 its layers: (left, bottom, right, top).
SQUARES = [None, (0, 0, 800, 800), (0, 0, 800, 800), (300, 300, 500, 500)]
ADVANCE = 1000
# Palette 0: blue, green, red, alpha.
COLORS = [(0, 0, 255, 255), (255, 0, 0, 128)]
LAYERS = [(2, 0), (3, 1)]


def glyph(square):
    if square is None:
        return b""
    left, bottom, right, top = square
    points = [(left, bottom), (left, top), (right, top), (right, bottom)]
    data = struct.pack(">hhhhh", 1, left, bottom, right, top)
    data += struct.pack(">HH", len(points) - 1, 0)
    data += bytes([0x01] * len(points))
    x = y = 0
    xs = b""
    ys = b""
    for px, py in points:
        xs += struct.pack(">h", px - x)
        ys += struct.pack(">h", py - y)
        x, y = px, py
    data += xs + ys
    return data + b"\0" * (-len(data) % 4)


def name_table(family):
    names = {1: family, 2: "Regular", 4: family, 6: family.replace(" ", "")}
    records = b""
    strings = b""
    for name_id, text in names.items():
        encoded = text.encode("utf-16-be")
        records += struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(encoded), len(strings))
        strings += encoded
    return struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings


def cmap_table(code, glyph_id):
    segments = [(code, code, (glyph_id - code) & 0xFFFF), (0xFFFF, 0xFFFF, 1)]
    count = len(segments)
    search = 2 ** (count.bit_length() - 1) * 2
    sub = struct.pack(">HHHHHHH", 4, 16 + count * 8, 0, count * 2, search,
        search.bit_length() - 2, count * 2 - search)
    sub += b"".join(struct.pack(">H", end) for _, end, _ in segments) + b"\0\0"
    sub += b"".join(struct.pack(">H", start) for start, _, _ in segments)
    sub += b"".join(struct.pack(">H", delta) for _, _, delta in segments)
    sub += b"\0\0" * count
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def font():
    glyphs = [glyph(square) for square in SQUARES]
    loca = b""
    offset = 0
    for data in glyphs:
        loca += struct.pack(">H", offset // 2)
        offset += len(data)
    loca += struct.pack(">H", offset // 2)
    tables = {
        b"head": struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B,
            UNITS_PER_EM, 0, 0, 0, 0, 800, 800, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, ADVANCE, 0, 200,
            800, 1, 0, 0, 0, 0, 0, 0, 0, len(SQUARES)),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(SQUARES), 4, 1, 0, 0, 2, 0, 0,
            0, 0, 0, 0, 0, 0),
        b"hmtx": b"".join(struct.pack(">Hh", ADVANCE, square[0] if square else 0)
            for square in SQUARES),
        b"cmap": cmap_table(0xE000, 1),
        b"loca": loca,
        b"glyf": b"".join(glyphs),
        b"name": name_table("Vorn Colors"),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
        b"COLR": struct.pack(">HHIIH", 0, 1, 14, 20, len(LAYERS)) + struct.pack(">HHH", 1, 0,
            len(LAYERS)) + b"".join(struct.pack(">HH", g, p) for g, p in LAYERS),
        b"CPAL": struct.pack(">HHHHIH", 0, len(COLORS), 1, len(COLORS), 14, 0)
            + b"".join(bytes(color) for color in COLORS),
    }
    count = len(tables)
    search = 2 ** (count.bit_length() - 1) * 16
    header = struct.pack(">IHHHH", 0x00010000, count, search, (count.bit_length() - 1),
        count * 16 - search)
    offset = 12 + 16 * count
    directory = b""
    body = b""
    for tag in sorted(tables):
        data = tables[tag]
        padded = data + b"\0" * (-len(data) % 4)
        checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
        directory += struct.pack(">4sIII", tag, checksum, offset + len(body), len(data))
        body += padded
    return header + directory + body


if __name__ == "__main__":
    with open(os.path.join(HERE, "VornColors.ttf"), "wb") as out:
        out.write(font())
