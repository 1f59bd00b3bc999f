#pragma once

#include <cstdint>
#include <string>

#include "disk/image/byte_source.h"
#include "disk/image/unpacked_bytes.h"

namespace verdanix::disk {

/// Unsqueezes the `length` bytes at `offset` of `source`, a file squeezed as Binary II
/// keeps it: $76 $FF, the 16-bit sum of the bytes it holds, a name ended by a NUL, a
/// Huffman tree of at most 256 nodes, then the codes (low bit first) of run-length coded
/// bytes and a stop. False, with the reason in `why`, when it is damaged, its sum does not
/// match or it holds more than `out` takes.
bool unsqueeze(ByteSource& source, std::uint64_t offset, std::uint64_t length, UnpackedBytes& out,
               std::string& why);

}  // namespace verdanix::disk
