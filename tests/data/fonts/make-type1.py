#!/usr/bin/env python3
"""Writes VornBoxes.pfa, a Type 1 font of a few boxes that the text tests read.

The file is kept in the tree; this script says what it holds and remakes it:
    python3 tests/data/fonts/make-type1.py
A Type 1 font has no OpenType tables, so it shows how text is laid out in a font that is not
OpenType or TrueType. Its glyphs are boxes on whole hundredths of the em, so that at 20 pixels
every edge falls between two pixels and every pixel is covered fully or not at all.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (advance, left, bottom, right, top) in thousandths of the em; a glyph without a box has
# no outline.
GLYPHS = {
    ".notdef": (500, None, None, None, None),
    "space": (250, None, None, None, None),
    "A": (600, 0, 0, 500, 500),
    "V": (500, 100, 0, 400, 700),
    "o": (400, 100, 0, 300, 300),
    # U+E000, private use, which no font on a plain system has: the font is then the only
    # fallback for it.
    "uniE000": (700, 100, 0, 600, 500),
}


def number(value):
    """A number as Type 1 charstrings encode it."""
    if -107 <= value <= 107:
        return bytes([value + 139])
    if 108 <= value <= 1131:
        value -= 108
        return bytes([(value >> 8) + 247, value & 0xFF])
    if -1131 <= value <= -108:
        value = -value - 108
        return bytes([(value >> 8) + 251, value & 0xFF])
    return bytes([255]) + value.to_bytes(4, "big", signed=True)


HSBW, RMOVETO, RLINETO, CLOSEPATH, ENDCHAR = 13, 21, 5, 9, 14


def charstring(advance, left, bottom, right, top):
    code = number(0) + number(advance) + bytes([HSBW])
    if left is not None:
        width, height = right - left, top - bottom
        code += number(left) + number(bottom) + bytes([RMOVETO])
        for dx, dy in ((width, 0), (0, height), (-width, 0)):
            code += number(dx) + number(dy) + bytes([RLINETO])
        code += bytes([CLOSEPATH])
    return code + bytes([ENDCHAR])


def encrypt(data, key, skip):
    """Type 1 encryption (key 55665 for eexec, 4330 for charstrings) after skip fixed bytes."""
    result = bytearray()
    for byte in bytes(skip) + data:
        cipher = byte ^ (key >> 8)
        key = ((cipher + key) * 52845 + 22719) & 0xFFFF
        result.append(cipher)
    return bytes(result)


def main():
    private = (b"dup /Private 8 dict dup begin\n"
               b"/RD {string currentfile exch readstring pop} executeonly def\n"
               b"/ND {noaccess def} executeonly def\n"
               b"/NP {noaccess put} executeonly def\n"
               b"/MinFeature {16 16} def\n"
               b"/password 5839 def\n"
               b"/BlueValues [] def\n"
               b"2 index /CharStrings %d dict dup begin\n" % len(GLYPHS))
    for name, glyph in GLYPHS.items():
        code = encrypt(charstring(*glyph), 4330, 4)
        private += b"/%s %d RD " % (name.encode(), len(code)) + code + b" ND\n"
    private += (b"end\nend\nreadonly put\nnoaccess put\n"
                b"dup /FontName get exch definefont pop\n"
                b"mark currentfile closefile\n")
    secret = encrypt(private, 55665, 4).hex()
    lines = [secret[i:i + 64] for i in range(0, len(secret), 64)]

    encoding = "".join("dup %d /%s put\n" % (ord(c), n)
                       for c, n in ((" ", "space"), ("A", "A"), ("V", "V"), ("o", "o")))
    clear = ("%!PS-AdobeFont-1.0: VornBoxes 001.000\n"
             "11 dict begin\n"
             "/FontInfo 4 dict dup begin\n"
             "/FullName (Vorn Boxes) readonly def\n"
             "/FamilyName (Vorn Boxes) readonly def\n"
             "/Weight (Regular) readonly def\n"
             "/ItalicAngle 0 def\n"
             "end readonly def\n"
             "/FontName /VornBoxes def\n"
             "/Encoding 256 array\n"
             "0 1 255 {1 index exch /.notdef put} for\n"
             + encoding +
             "readonly def\n"
             "/PaintType 0 def\n"
             "/FontType 1 def\n"
             "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
             "/FontBBox {0 0 500 700} readonly def\n"
             "currentdict end\n"
             "currentfile eexec\n")
    trailer = ("0" * 64 + "\n") * 8 + "cleartomark\n"
    with open(os.path.join(HERE, "VornBoxes.pfa"), "w") as out:
        out.write(clear + "\n".join(lines) + "\n" + trailer)


if __name__ == "__main__":
    main()
