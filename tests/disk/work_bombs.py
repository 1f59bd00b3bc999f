#!/usr/bin/env python3
"""Writes two small archives that claim far more work than any real collection holds,
to show that the work spent on one input is bounded.

Usage: work_bombs.py FOLDER

overlapping.zip  one deflated member of 32 MB of zeros, its local header and data once,
                 and a central directory that lists it 1,000 times (some 90 KB in all)
huge-lzw.shk     100 NuFX records, each one data thread of LZW/1 that unpacks to 32 MB
                 of zeros (each 4 KB chunk run-length coded, then LZW coded)
"""
import os
import struct
import sys
import zlib

from lzw1_archive import CHUNK, crc16, lzw, runs

MEMBER = 32 * 1024 * 1024


def overlapping_zip(path, listed=1000):
    data = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = data.compress(bytes(MEMBER)) + data.flush()
    crc = zlib.crc32(bytes(MEMBER))
    name = b"big.po"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), MEMBER,
                        len(name), 0) + name
    central = b""
    for _ in range(listed):
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc,
                               len(packed), MEMBER, len(name), 0, 0, 0, 0, 0, 0) + name
    offset = len(local) + len(packed)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, listed, listed, len(central), offset, 0)
    with open(path, "wb") as out:
        out.write(local + packed + central + end)


def zero_lzw1_thread(length):
    coded = runs(bytes(CHUNK))
    chunk = struct.pack("<HB", len(coded), 1) + lzw(coded)
    # The CRC-16 of zeros from 0 is 0; the volume number, then the run-length delimiter.
    return struct.pack("<H", crc16(b"")) + bytes([0, 0xDB]) + chunk * (length // CHUNK)


def nufx_record(index, thread):
    name = b"BOMB%03d" % index
    fixed = struct.pack("<4sHHHIHHIIIH", b"\x4E\xF5\x46\xD8", 0, 58, 0, 1, 1, ord("/"), 0xE3,
                        0x06, 0, 1)
    fixed += bytes(24) + struct.pack("<H", len(name)) + name
    threads = struct.pack("<HHHHII", 2, 2, 0, 0, MEMBER, len(thread))
    header = bytearray(fixed + threads)
    struct.pack_into("<H", header, 4, crc16(header[6:]))
    return bytes(header) + thread


def huge_lzw_shk(path, records=100):
    thread = zero_lzw1_thread(MEMBER)
    body = b"".join(nufx_record(index, thread) for index in range(records))
    master = bytearray(b"\x4E\xF5\x46\xE9\x6C\xE5" + bytes(42))
    struct.pack_into("<I", master, 8, records)
    struct.pack_into("<I", master, 38, 48 + len(body))
    struct.pack_into("<H", master, 6, crc16(master[8:48]))
    with open(path, "wb") as out:
        out.write(bytes(master) + body)


if __name__ == "__main__":
    overlapping_zip(os.path.join(sys.argv[1], "overlapping.zip"))
    huge_lzw_shk(os.path.join(sys.argv[1], "huge-lzw.shk"))
