#include "disk/image/gzip.h"

namespace verdanix::disk {

bool inflate_source(ByteSource& /*source*/, std::uint64_t /*offset*/, std::uint64_t /*length*/,
                    Deflated wrapping, UnpackedBytes& /*out*/, std::string& why) {
  why = wrapping == Deflated::gzip
            ? "a gzip-compressed image, which this build does not read (it has no zlib)"
            : "deflate, which this build does not read (it has no zlib)";
  return false;
}

std::string gzip_start(ByteSource& /*source*/, std::size_t /*count*/) {
  return {};
}

std::uint64_t gzip_length(ByteSource& /*source*/, std::uint64_t /*most*/) {
  return 0;
}

bool gunzip(std::string_view /*compressed*/, std::uint64_t /*limit*/, std::string& out,
            std::string& why) {
  out.clear();
  why = "a gzip-compressed image, which this build does not read (it has no zlib)";
  return false;
}

std::uint32_t crc32_of(ByteSource& /*source*/) {
  return 0;
}

bool gzip_of(std::string_view /*data*/, std::string& out) {
  out.clear();
  return false;
}

bool reads_deflate() {
  return false;
}

}  // namespace verdanix::disk
