#!/usr/bin/env python3
"""Writes the settings files that the vorn-settings tests read, byte for byte.

The files are kept in the tree; this script says what they hold and remakes them:
    python3 tests/data/settings/make-fixtures.py
Two of them are files written by the platform itself, copied as they are (garbage in the
padding included); the others are built here in the same forms.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def code(text):
    return struct.unpack(">I", text.encode("ascii"))[0]


# Items, encoded in a byte order: '<' little-endian, '>' big-endian.
def i8(v, o): return struct.pack(o + "b", v)
def u8(v, o): return struct.pack(o + "B", v)
def i16(v, o): return struct.pack(o + "h", v)
def u16(v, o): return struct.pack(o + "H", v)
def i32(v, o): return struct.pack(o + "i", v)
def i64(v, o): return struct.pack(o + "q", v)
def u64(v, o): return struct.pack(o + "Q", v)
def f32(v, o): return struct.pack(o + "f", v)
def f64(v, o): return struct.pack(o + "d", v)
def boolean(v, o): return bytes([1 if v else 0])
def string(v, o): return v.encode("utf-8") + b"\0"
def point(x, y, o): return struct.pack(o + "ff", x, y)
def rect(l, t, r, b, o): return struct.pack(o + "ffff", l, t, r, b)


class Field:
    def __init__(self, name, type_code, items, fixed):
        self.name = name.encode("utf-8") if isinstance(name, str) else name
        self.type = type_code
        self.items = items
        self.fixed = fixed


def old_form(what, fields, order="<", padding=b""):
    """The old (R5) form. padding, when given, fills the padding of variable items in place
    of zeros, as the platform's writer leaves whatever was in memory."""
    records = b""
    for field in fields:
        if field.fixed:
            data = b"".join(field.items)
        else:
            data = b""
            for item in field.items:
                unit = struct.pack(order + "i", len(item)) + item
                pad = (8 - len(unit) % 8) % 8
                data += unit + (padding[:pad] if len(padding) >= pad else b"\0" * pad)
        count = len(field.items)
        flags = 0x01
        if field.fixed:
            flags |= 0x04
        if count == 1:
            flags |= 0x08
        mini = len(data) <= 255 and count <= 255
        if mini:
            flags |= 0x02
        record = bytes([flags]) + struct.pack(order + "I", field.type)
        if count != 1:
            record += bytes([count]) if mini else struct.pack(order + "i", count)
        record += bytes([len(data)]) if mini else struct.pack(order + "i", len(data))
        record += bytes([len(field.name)]) + field.name + data
        records += record

    size = 17 + len(records) + 1
    checked = struct.pack(order + "i", size) + struct.pack(order + "I", what) + b"\x01"
    checksum = 0
    whole = len(checked) // 4 * 4
    for i in range(0, whole, 4):
        checksum = (checksum + struct.unpack(">I", checked[i:i + 4])[0]) & 0xFFFFFFFF
    rest = 0
    for byte in checked[whole:]:
        rest = rest * 256 + byte
    checksum = (checksum + rest) & 0xFFFFFFFF
    return (struct.pack(order + "I", 0x464F4231) + struct.pack(order + "I", checksum)
            + checked + records + b"\x00")


def name_hash(name):
    h = 0
    for byte in name:
        signed = byte - 256 if byte >= 0x80 else byte
        h = ((h << 7) ^ (h >> 24)) & 0xFFFFFFFF
        h = (h ^ signed) & 0xFFFFFFFF
    h = (h ^ (h << 12)) & 0xFFFFFFFF
    return h


def native_form(what, fields):
    table_size = 5
    buckets = [-1] * table_size
    entries = []
    data = b""
    for index, field in enumerate(fields):
        offset = len(data)
        items = b""
        for item in field.items:
            items += item if field.fixed else struct.pack("<I", len(item)) + item
        data += field.name + b"\0" + items
        bucket = name_hash(field.name) % table_size
        if buckets[bucket] == -1:
            buckets[bucket] = index
        else:
            at = buckets[bucket]
            while entries[at][6] != -1:
                at = entries[at][6]
            entries[at][6] = index
        flags = 0x1 | (0x2 if field.fixed else 0)
        entries.append([flags, len(field.name) + 1, field.type, len(field.items), len(items),
                        offset, -1])

    header = b"HMF1" + struct.pack("<I", what) + struct.pack("<I", 1) + struct.pack("<6i", *[-1] * 6)
    header += struct.pack("<iii", len(data), len(fields), table_size)
    header += struct.pack("<%di" % table_size, *buckets)
    table = b"".join(struct.pack("<HHIIIIi", *entry) for entry in entries)
    return header + table + data


def write(leaf, data):
    with open(os.path.join(HERE, leaf), "wb") as stream:
        stream.write(data)


LE, BE = "<", ">"

# Written by the platform on x86: one string field "types" = "application/zip".
OLD_LITTLE_ENDIAN = old_form(0, [Field("types", code("CSTR"), [string("application/zip", LE)], False)],
                             LE, padding=bytes.fromhex("000F474E"))
assert len(OLD_LITTLE_ENDIAN) == 54
assert OLD_LITTLE_ENDIAN.hex().startswith("31424f460100003636000000")

# Written by the newer platform: what 'efgh', "UInt8" = 0x61, "UInt16" = 1234.
NATIVE = native_form(code("efgh"), [Field("UInt8", code("UBYT"), [u8(0x61, LE)], True),
                                    Field("UInt16", code("USHT"), [u16(1234, LE)], True)])
assert len(NATIVE) == 132
assert NATIVE.hex().endswith("55496e743800615549" "6e74313600d204")


def numbers(order):
    return [
        Field("types", code("CSTR"), [string("application/zip", order)], False),
        Field("count", code("LONG"), [i32(1234567, order)], True),
        Field("scale", code("FLOT"), [f32(1.5, order)], True),
        Field("offsets", code("SHRT"), [i16(1, order), i16(-2, order), i16(300, order)], True),
        Field("id", code("LLNG"), [i64(-9007199254740993, order)], True),
        Field("flag", code("BOOL"), [boolean(True, order)], True),
        Field("ratio", code("DBLE"), [f64(0.1, order)], True),
        Field("where", code("BPNT"), [point(1.5, -2, order)], True),
    ]


def nested(order):
    inner = old_form(code("innr"), [Field("depth", code("LONG"), [i32(2, order)], True)], order)
    window = old_form(code("wind"), [
        Field("frame", code("RECT"), [rect(10, 20, 300, 200, order)], True),
        Field("title", code("CSTR"), [string("Main \"window\"\n", order)], False),
        Field("inner", code("MSGG"), [inner], False),
    ], order)
    return old_form(code("pref"), [
        Field("window", code("MSGG"), [window], False),
        Field("opaque", code("XYZW"), [bytes.fromhex("0a0b0c0d"), bytes.fromhex("01020304")], True),
        Field("blob", code("QQQQ"), [bytes.fromhex("0001feff"), bytes.fromhex("ff")], False),
        Field("raw", code("RAWT"), [bytes(range(40))], False),
        Field("odd", 0x00010203, [b"\x7f"], True),
        Field("color", code("RGBC"), [bytes([255, 128, 0, 255])], True),
        Field("big", code("ULLG"), [u64(2**63 + 1, order)], True),
        Field("tiny", code("BYTE"), [i8(-128, order)], True),
        Field("wide", code("ULNG"), [struct.pack(order + "I", 4000000000)], True),
        Field("nan", code("FLOT"), [f32(math.nan, order), f32(math.inf, order),
                                     f32(-math.inf, order), f32(-0.0, order)], True),
        Field("bytes", code("CSTR"), [b"caf\xc3\xa9 \xff\x01\0"], False),
        Field("empty", code("CSTR"), [b"\0"], False),
    ], order)


def doubles(values, o): return struct.pack(o + "%dd" % len(values), *values)


# Values of fixed-size types whose size is not the type's, as the platform's drawing programs
# store affine matrices: six doubles as one B_DOUBLE_TYPE value. The 4-byte double is shorter
# than one number, so its bytes are the same in both orders.
def matrices(order):
    return [
        Field("name", code("CSTR"), [string("arrow", order)], False),
        Field("transformation", code("DBLE"), [doubles([1, 0, 0, 1, 10.5, -20], order)], True),
        Field("scale", code("DBLE"), [f64(0.25, order)], True),
        Field("cache matrix", code("DBLE"), [doubles([2, 0, 0, 2, 0, 0], order),
                                             doubles([0.5, 0, 0, 0.5, 3, 4], order)], True),
        Field("flags", code("LONG"), [i32(7, order)], True),
        Field("outline", code("BPNT"), [struct.pack(order + "4f", 1, 2, 3, 4)], False),
        Field("short", code("DBLE"), [bytes.fromhex("01020304")], True),
    ]


write("old-little-endian.settings", OLD_LITTLE_ENDIAN)
write("native.settings", NATIVE)
write("old-big-endian.settings", old_form(code("pref"), numbers(BE), BE))
write("old-little-endian-numbers.settings", old_form(code("pref"), numbers(LE), LE))
write("nested-unknown.settings", nested(LE))
write("native-nested.settings", native_form(code("pref"), [
    Field("name", code("CSTR"), [string("native", LE), string("", LE)], False),
    Field("sizes", code("LONG"), [i32(1, LE), i32(-1, LE), i32(2147483647, LE)], True),
    Field("opaque", code("XYZW"), [bytes.fromhex("cafe")], True),
    Field("child", code("MSGG"), [native_form(code("chld"), [
        Field("on", code("BOOL"), [boolean(False, LE)], True)])], False),
]))
# A message followed by stale bytes, as the settings store leaves a file it shortened.
write("trailing-bytes.settings", OLD_LITTLE_ENDIAN + b"stale bytes\n")
write("matrix-old-little-endian.settings", old_form(code("shap"), matrices(LE), LE))
write("matrix-old-big-endian.settings", old_form(code("shap"), matrices(BE), BE))
write("matrix-native.settings", native_form(code("shap"), matrices(LE)))
