#!/usr/bin/env python3
"""Prints the JSON that vorn-settings dump gives for a file of COUNT int32 fields with
six-character names ("f" and five base-36 digits), to time load on (bench/README.md)."""
import sys

DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz"


def name(index):
    text = ""
    for _ in range(5):
        text = DIGITS[index % 36] + text
        index //= 36
    return "f" + text


def main():
    count = int(sys.argv[1])
    out = sys.stdout
    out.write('{\n  "form": "old little-endian",\n  "what": 0,\n  "fields": [')
    for index in range(count):
        out.write(",\n" if index else "\n")
        out.write('    {\n      "name": "%s",\n      "type": "LONG",\n      "values": [\n'
                  '        %d\n      ]\n    }' % (name(index), index % 100000 - 50000))
    out.write("\n  ]\n}\n" if count else "]\n}\n")


if __name__ == "__main__":
    main()
