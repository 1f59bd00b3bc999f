#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "disk/image/byte_source.h"
#include "disk/image/gzip.h"

// What each way of inflating (zlib's, or the program's own) gives gzip.cc.
namespace verdanix::disk {

/// How far inflate_pieces went.
enum class Inflated { whole, stopped, damaged, unreadable };

/// Inflates the `length` bytes of `source` from `offset`, a piece of input at a time into
/// a bounded piece of output, handing each piece to `take`, which stops it by returning
/// false: so a small file claiming gigabytes costs no more than what `take` keeps.
Inflated inflate_pieces(ByteSource& source, std::uint64_t offset, std::uint64_t length,
                        Deflated wrapping, const std::function<bool(std::string_view)>& take);

/// How many bytes of input inflate_pieces reads at a time.
inline constexpr std::size_t kInflateInput = 64 * 1024;

}  // namespace verdanix::disk
