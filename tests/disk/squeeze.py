#!/usr/bin/env python3
"""Squeezes a file as the squeeze programs of the 1980s did, for a squeezed Binary II test
file (.bqy): the published format, written here.

Usage: squeeze.py IN OUT NAME [--wrong-checksum]

The bytes are run-length coded (a run of three or more of a byte as the byte, $90 and
the count; a $90 as $90 and 0), then Huffman coded with a stop symbol after the last:
$76 $FF, the 16-bit sum of the original bytes, the name and a NUL, the count of tree nodes
and the nodes (two 16-bit children each: 0 and up a node, -1 to -256 a byte, -257 the
stop), then the codes, low bit first, a 0 bit going to a node's first child.
"""
import heapq
import itertools
import struct
import sys

DELIMITER = 0x90
STOP = 256


def runs(data):
    out = bytearray()
    at = 0
    while at < len(data):
        byte = data[at]
        if byte == DELIMITER:
            out += bytes([DELIMITER, 0])
            at += 1
            continue
        count = 1
        while at + count < len(data) and data[at + count] == byte and count < 255:
            count += 1
        out += bytes([byte, DELIMITER, count]) if count > 2 else bytes([byte] * count)
        at += count
    return bytes(out)


def tree(symbols):
    """The nodes (root first) and each symbol's code as a string of bits."""
    counts = {}
    for symbol in symbols:
        counts[symbol] = counts.get(symbol, 0) + 1
    order = itertools.count()
    heap = [(count, next(order), ("leaf", symbol)) for symbol, count in sorted(counts.items())]
    heapq.heapify(heap)
    while len(heap) > 1:
        low, _, first = heapq.heappop(heap)
        high, _, second = heapq.heappop(heap)
        heapq.heappush(heap, (low + high, next(order), ("node", first, second)))
    nodes = []
    codes = {}

    def place(item, path):
        if item[0] == "leaf":
            codes[item[1]] = path
            return -(item[1] + 1)
        index = len(nodes)
        nodes.append(None)
        nodes[index] = (place(item[1], path + "0"), place(item[2], path + "1"))
        return index

    place(heap[0][2], "")
    return nodes, codes


def squeeze(data, name, wrong_checksum=False):
    coded = list(runs(data)) + [STOP]
    nodes, codes = tree(coded)
    checksum = (sum(data) ^ (0x5555 if wrong_checksum else 0)) & 0xFFFF
    out = bytearray(b"\x76\xff" + struct.pack("<H", checksum) + name.encode() + b"\0")
    out += struct.pack("<H", len(nodes))
    for first, second in nodes:
        out += struct.pack("<hh", first, second)
    bits = "".join(codes[symbol] for symbol in coded)
    bits += "0" * (-len(bits) % 8)
    for start in range(0, len(bits), 8):
        out.append(int(bits[start:start + 8][::-1], 2))
    return bytes(out)


if __name__ == "__main__":
    source, target, name = sys.argv[1:4]
    squeezed = squeeze(open(source, "rb").read(), name, "--wrong-checksum" in sys.argv[4:])
    open(target, "wb").write(squeezed)
