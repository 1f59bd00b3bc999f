#!/usr/bin/env python3
"""Turns every data thread of a stored (uncompressed) NuFX archive into LZW/1, the
compression of the first ShrinkIt, which no tool here writes any more.

Usage: lzw1_archive.py STORED.shk LZW1.shk [--wrong-crc]   (the last: each thread's
LZW/1 CRC made not to fit, for the reader to catch)

LZW/1 as the published NuFX notes give it: the thread starts with the CRC-16 (XMODEM,
starting at 0) of the data padded with zeros to whole 4 KB chunks, a volume number and
the run-length delimiter ($DB); then each 4 KB chunk is run-length coded (a run of four
or more of a byte, and every delimiter, as delimiter, byte, count less one), used as it
was when that made it no smaller, and then LZW coded (9- to 12-bit codes, low bits first,
a table started afresh in every chunk, its first free code $101) when that made it
smaller: a header of the run-length coded length (2 bytes) and an LZW flag (1 byte).
Debian's nulib2 reads the result: the test checks that it does, byte for byte.
"""
import struct
import sys

CHUNK = 4096
DELIMITER = 0xDB


def crc16(data, crc=0):
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def runs(chunk):
    out = bytearray()
    at = 0
    while at < len(chunk):
        byte = chunk[at]
        count = 1
        while at + count < len(chunk) and chunk[at + count] == byte and count < 256:
            count += 1
        if count >= 4 or byte == DELIMITER:
            out += bytes([DELIMITER, byte, count - 1])
            at += count
        else:
            out.append(byte)
            at += 1
    return bytes(out) if len(out) < CHUNK else chunk


def width(decoder_next):
    reach = decoder_next + 1
    return 12 if reach > 0x7FF else 11 if reach > 0x3FF else 10 if reach > 0x1FF else 9


def lzw(data):
    table = {bytes([value]): value for value in range(256)}
    next_code = 0x101
    codes = []
    word = b""
    for value in data:
        longer = word + bytes([value])
        if longer in table:
            word = longer
            continue
        codes.append(table[word])
        if next_code < 0x1000:
            table[longer] = next_code
            next_code += 1
        word = bytes([value])
    if word:
        codes.append(table[word])
    bits = 0
    filled = 0
    out = bytearray()
    for index, code in enumerate(codes):
        # The decoder learns each entry a code later than the coder.
        decoder_next = min(0x101 + max(0, index - 1), 0x1000)
        bits |= code << filled
        filled += width(decoder_next)
        while filled >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            filled -= 8
    if filled:
        out.append(bits & 0xFF)
    return bytes(out)


def lzw1(data, wrong_crc=False):
    padded = data + bytes(-len(data) % CHUNK)
    crc = crc16(padded) ^ (0x8001 if wrong_crc else 0)
    out = bytearray(struct.pack("<H", crc) + bytes([0, DELIMITER]))
    for start in range(0, len(padded), CHUNK):
        coded = runs(padded[start:start + CHUNK])
        squeezed = lzw(coded)
        packed, flag = (squeezed, 1) if len(squeezed) < len(coded) else (coded, 0)
        out += struct.pack("<HB", len(coded), flag) + packed
    return bytes(out)


def thread_records(archive, at):
    """Where the record at `at` keeps its thread records, and how many it has."""
    attributes = struct.unpack_from("<H", archive, at + 6)[0]
    threads = struct.unpack_from("<I", archive, at + 10)[0]
    name_length = struct.unpack_from("<H", archive, at + attributes - 2)[0]
    return at + attributes + name_length, threads


def seal_record(archive, at):
    """The record header's CRC made to fit what its header and thread records hold."""
    threads_at, threads = thread_records(archive, at)
    struct.pack_into("<H", archive, at + 4, crc16(archive[at + 6:threads_at + 16 * threads]))


def rewrite_record(archive, at, wrong_crc):
    """Rewrites the record at `at` in place; gives where the next one starts."""
    threads_at, threads = thread_records(archive, at)
    data_at = threads_at + 16 * threads
    for thread in range(threads):
        record = threads_at + 16 * thread
        thread_class, thread_format = struct.unpack_from("<HH", archive, record)
        length, compressed = struct.unpack_from("<II", archive, record + 8)
        if thread_class == 2:  # data; the others keep their bytes
            assert thread_format == 0, "the archive must be stored (nulib2 -0)"
            packed = lzw1(bytes(archive[data_at:data_at + length]), wrong_crc)
            struct.pack_into("<H", archive, record + 2, 2)  # LZW/1
            struct.pack_into("<I", archive, record + 12, len(packed))
            archive[data_at:data_at + compressed] = packed
            compressed = len(packed)
        data_at += compressed
    seal_record(archive, at)
    return data_at


def main(stored_path, lzw1_path, wrong_crc=False):
    archive = bytearray(open(stored_path, "rb").read())
    at = 48  # the first record, after the master header
    for _ in range(struct.unpack_from("<I", archive, 8)[0]):
        at = rewrite_record(archive, at, wrong_crc)
    struct.pack_into("<I", archive, 38, len(archive))  # the master header's length of all
    struct.pack_into("<H", archive, 6, crc16(archive[8:48]))
    open(lzw1_path, "wb").write(bytes(archive))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], "--wrong-crc" in sys.argv[3:])
