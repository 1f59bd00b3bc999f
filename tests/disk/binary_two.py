#!/usr/bin/env python3
"""Binary II files by the published layout, for the tests: each file after a 128-byte
header (its type, aux type, length, name, whether it is squeezed, and how many files
follow), padded to a multiple of 128."""
import struct


def binary_two(files):
    """files: (name, file type, aux type, bytes as stored, squeezed) for each."""
    archive = b""
    for index, (name, file_type, aux, data, squeezed) in enumerate(files):
        header = bytearray(128)
        header[0:3] = b"\x0aGL"
        header[4] = file_type
        header[5:7] = struct.pack("<H", aux)
        header[18] = 2
        header[20:23] = struct.pack("<I", len(data))[:3]
        header[23] = len(name)
        header[24:24 + len(name)] = name.encode()
        header[125] = 0x80 if squeezed else 0
        header[127] = len(files) - 1 - index
        archive += bytes(header) + data + bytes(-len(data) % 128)
    return archive
