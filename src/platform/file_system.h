#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/listing_files.h"
#include "platform/output_files.h"

namespace verdanix {

/// The machine's file system, reached with names the platform understands ("/" between
/// directories; never a NUL byte, which the file services refuse first). The two opens carry the
/// whole policy on which files may be read and replaced, decided on the opened file itself, so that
/// nothing can swap the name between a check and its use; the other calls are thin. Abstract so
/// tests can refuse any call on demand.
class FileSystem : public ListingFiles, public OutputFiles {
 public:
  /// The one write both the listing and the outputs go through.
  FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                 std::size_t& accepted) override = 0;
};

}  // namespace verdanix
