#!/usr/bin/env python3
"""Measures the peak memory of vorn-settings load over the size of its JSON, for JSON of
several shapes (bench/README.md):

    python3 bench/load-memory.py [--megabytes N] [--shape NAME] PROGRAM [PROGRAM...]

Each shape is made at about N MB (default 40) in the form dump prints, except "compact", which
has no white space at all. Every program loads every shape into a file of its own; the table
gives the JSON's size, each program's peak resident size (getrusage of the child) and the
ratio of the two, and whether the programs wrote the same bytes."""
import argparse
import os
import sys
import tempfile
import time

INDENT = "  "


def field(name, type_code, values, depth):
    """A field as dump prints it, its values already given as lines at their depth."""
    pad = INDENT * depth
    return (pad + "{\n" + pad + INDENT + '"name": "%s",\n' % name + pad + INDENT
            + '"type": "%s",\n' % type_code + pad + INDENT + '"values": [\n'
            + ",\n".join(values) + "\n" + pad + INDENT + "]\n" + pad + "}")


def message(fields, depth, outermost=False):
    pad = INDENT * depth
    head = pad + "{\n"
    if outermost:
        head += pad + INDENT + '"form": "old little-endian",\n'
    head += pad + INDENT + '"what": 0,\n'
    if not fields:
        return head + pad + INDENT + '"fields": []\n' + pad + "}"
    return (head + pad + INDENT + '"fields": [\n' + ",\n".join(fields) + "\n" + pad + INDENT
            + "]\n" + pad + "}")


def document(fields):
    return message(fields, 0, outermost=True) + "\n"


def repeat_to(size, one):
    """How many of a piece of len(one) bytes make about size bytes."""
    return max(1, size // max(1, len(one)))


def empty_messages(size):
    one = message([], 4) + ",\n"
    count = repeat_to(size, one)
    return document([field("a", "MSGG", [message([], 4)] * count, 2)])


def deep_nesting(size):
    # Chains of 63 levels of messages, each level a field of one message, many chains side by
    # side in the outermost field.
    def chain(depth, levels):
        if levels == 0:
            return message([], depth)
        inner = chain(depth + 4, levels - 1)
        return message([field("n", "MSGG", [inner], depth + 2)], depth)

    one = chain(4, 62)
    count = repeat_to(size, one)
    return document([field("a", "MSGG", [one] * count, 2)])


def small_fields(size):
    one = field("f00000", "LONG", [INDENT * 4 + "-12345"], 2)
    count = repeat_to(size, one)
    fields = [field("f%05d" % i, "LONG", [INDENT * 4 + str(i % 100000 - 50000)], 2)
              for i in range(count)]
    return document(fields)


def long_strings(size):
    length = 1 << 20
    count = max(1, size // length)
    text = INDENT * 4 + '"' + ("abcdefghijklmnopqrstuvwxyz0123456789" * (length // 36 + 1))[
        :length] + '"'
    return document([field("s%d" % i, "CSTR", [text], 2) for i in range(count)])


def big_hex(size):
    digits = "0123456789abcdef" * (size // 16 + 1)
    return document([field("r", "RAWT", [INDENT * 4 + '{"hex": "%s"}' % digits[:size // 2 * 2]],
                           2)])


def many_values(size):
    one = INDENT * 4 + "-1234567,\n"
    count = repeat_to(size, one)
    return document([field("v", "LONG", [INDENT * 4 + str(i % 10000000 - 5000000)
                                         for i in range(count)], 2)])


def one_name_in_many_messages(size):
    inner = message([field("x", "DBLE", [INDENT * 8 + "0.5"], 6)], 4)
    count = repeat_to(size, inner + ",\n")
    return document([field("a", "MSGG", [inner] * count, 2)])


def compact_empty_messages(size):
    one = '{"what":0,"fields":[]}'
    count = repeat_to(size, one + ",")
    return ('{"what":0,"fields":[{"name":"a","type":"MSGG","values":[' + ",".join([one] * count)
            + "]}]}")


def compact(size):
    # Each "0," is a double of 8 bytes in the file, which may hold 64 MiB at most: 16 MB of JSON.
    count = min(size, 16 * 1000 * 1000) // 2
    return '{"what":0,"fields":[{"name":"d","type":"DBLE","values":[' + ",".join(
        ["0"] * count) + "]}]}"


SHAPES = {
    "empty-messages": empty_messages,
    "deep-nesting": deep_nesting,
    "small-fields": small_fields,
    "long-strings": long_strings,
    "big-hex": big_hex,
    "many-values": many_values,
    "one-name-in-messages": one_name_in_many_messages,
    "compact-empty-messages": compact_empty_messages,
    "compact-doubles": compact,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--megabytes", type=float, default=40)
    parser.add_argument("--shape", action="append", choices=sorted(SHAPES))
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    size = int(arguments.megabytes * 1e6)
    with tempfile.TemporaryDirectory() as work:
        print("| shape | JSON | " + " | ".join("peak, %s" % os.path.basename(p)
                                              for p in arguments.programs) + " | same file |")
        print("|---|---|" + "---|" * len(arguments.programs) + "---|")
        for name in arguments.shape or SHAPES:
            json_path = os.path.join(work, name + ".json")
            with open(json_path, "w") as out:
                out.write(SHAPES[name](size))
            json_size = os.path.getsize(json_path)
            cells = []
            outputs = []
            for index, program in enumerate(arguments.programs):
                out_path = os.path.join(work, "%s-%d.settings" % (name, index))
                peak, seconds = measure(program, json_path, out_path)
                cells.append("%.0f MB, %.2fx, %.2f s" % (peak / 1e6, peak / json_size, seconds))
                with open(out_path, "rb") as written:
                    outputs.append(written.read())
                os.unlink(out_path)
            same = "yes" if all(o == outputs[0] for o in outputs) else "NO"
            print("| %s | %.1f MB | %s | %s |" % (name, json_size / 1e6, " | ".join(cells), same))
            os.unlink(json_path)


def measure(program, json_path, out_path):
    """Peak resident size in bytes and seconds of one load, from the child's own rusage."""
    with open(json_path, "rb") as source:
        start = time.monotonic()
        pid = os.fork()
        if pid == 0:
            os.dup2(source.fileno(), 0)
            os.execv(program, [program, "load", out_path])
        _, status, usage = os.wait4(pid, 0)
        seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed on %s" % (program, json_path))
    return usage.ru_maxrss * 1024, seconds


if __name__ == "__main__":
    main()
