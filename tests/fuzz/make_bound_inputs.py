#!/usr/bin/env python3
"""Writes state blocks just inside and just past the damaged-input bounds (a count
larger than the bytes after it, more than 1 MiB, XML nested deeper than 32 elements,
an unclosed root), each derived from a real state block.

Usage: make_bound_inputs.py <real state block> <small folder> <large folder>

Inputs up to 64 KiB go into the small folder (a fuzz corpus); larger ones into the
large folder, which is replayed input by input (libFuzzer cuts corpus inputs to its
maximum length, which would hide the size bound). None of them is committed.
"""

import re
import struct
import sys
from pathlib import Path

MAGIC = b"VC2!"
MIB = 1024 * 1024
SMALL = 64 * 1024


def block(xml: bytes, count=None) -> bytes:
    return MAGIC + struct.pack("<I", len(xml) if count is None else count) + xml + b"\0"


def xml_of(state: bytes) -> bytes:
    if state[:4] != MAGIC:
        sys.exit("not a state block: " + repr(state[:4]))
    (count,) = struct.unpack("<I", state[4:8])
    return state[8:8 + count]


def nested(xml: bytes, depth: int, closed: bool = True) -> bytes:
    """The real tree with a chain of elements inside the root, so that the
    deepest element sits at the given depth (the root is depth 1)."""
    levels = depth - 1
    chain = b"<N>" * levels + (b"</N>" * levels if closed else b"")
    head, sep, tail = xml.rpartition(b"</VRLX>")
    return head + chain + sep + tail if closed else head + chain


def padded_to(xml: bytes, total: int) -> bytes:
    """The real tree with one more setting whose value fills the block to total bytes."""
    node = b'<EXTRA id="padding" value="%s"/>'
    fixed = len(block(xml)) + len(node) - 2
    value = b"x" * (total - fixed)
    head, sep, tail = xml.rpartition(b"</VRLX>")
    return head + node % value + sep + tail


def inputs(xml: bytes):
    following = len(xml) + 1  # the text and its zero byte
    yield "count-past-data", block(xml, following + 1)
    yield "count-maximum", block(xml, 0xFFFFFFFF)
    yield "count-short", block(xml, len(xml) // 2)
    yield "unclosed-root", block(re.sub(rb"</VRLX>\s*$", b"", xml))
    yield "unclosed-bare-root", block(b'<?xml version="1.0" encoding="UTF-8"?> <VRLX')
    yield "nesting-32", block(nested(xml, 32))
    yield "nesting-33", block(nested(xml, 33))
    yield "nesting-20000", block(nested(xml, 20000))
    yield "nesting-100000", block(nested(xml, 100000))
    yield "nesting-200000-unclosed", block(nested(xml, 200000, closed=False))
    yield "size-just-under-1mib", block(padded_to(xml, MIB - 64))
    yield "size-just-over-1mib", block(padded_to(xml, MIB + 1))
    yield "size-4mib", block(padded_to(xml, 4 * MIB))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)

    xml = xml_of(Path(sys.argv[1]).read_bytes())
    small, large = Path(sys.argv[2]), Path(sys.argv[3])
    small.mkdir(parents=True, exist_ok=True)
    large.mkdir(parents=True, exist_ok=True)

    for name, data in inputs(xml):
        (small if len(data) <= SMALL else large).joinpath(name).write_bytes(data)


if __name__ == "__main__":
    main()
