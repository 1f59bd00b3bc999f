#pragma once

#include <string>
#include <string_view>

namespace verdanix::disk {

/// `data` as a raw deflate stream (RFC 1951) of one block with the fixed codes: each
/// byte, or a copy of what came before where one is found. Made quickly, and small for
/// what disks hold most (runs of the same byte, repeated sectors).
std::string deflate_fixed(std::string_view data);

/// `data` as a gzip file (RFC 1952) of no name and no time, from any system, its stream
/// made by deflate_fixed.
std::string gzip_fixed(std::string_view data);

}  // namespace verdanix::disk
