#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_reading.h"

namespace verdanix {

/// What verdanix's listing rules need beyond reading: the listing opened for replacing
/// (where the whole policy on which files may be replaced is decided on the opened file
/// itself, so that nothing can swap the name between a check and its use), cut, written.
class ListingFiles : public virtual FileReading {
 public:
  /// Opens the listing for writing and locks it against every other run, without cutting
  /// it. An existing file must be a regular file whose owner may write it and not the file
  /// `protect` names, or it is refused (75); a missing name is created exclusively, never
  /// through a symbolic link (a dangling link is 75). A symbolic link owned by neither the user nor
  /// root is never followed (75), wherever it stands. A file another run holds is refused (70). A
  /// refusal changes nothing, except that a file the call created stays as an empty file.
  virtual FsStatus open_for_replacing(const std::string& path, const FileIdentity& protect,
                                      Handle& handle) = 0;
  /// Cuts a file opened for replacing to length 0.
  virtual FsStatus cut_to_empty(Handle handle) = 0;
  /// One write handed straight to the system; `accepted` tells how much it took,
  /// also when it refused the rest.
  virtual FsStatus write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                         std::size_t& accepted) = 0;
};

}  // namespace verdanix
