#pragma once

#include <cstddef>
#include <vector>

#include "common/byte_text.h"
#include "platform/file_system.h"

namespace verdanix {

/// Every file operation of the translation run: the existence test, opening the input and
/// the listing file, the single read, the listing lines, closing. Decides the exact bytes
/// written and the failure number of every refusal; throws Failure, never retries.
class FileStore {
 public:
  explicit FileStore(FileSystem& file_system);

  /// True when an ordinary file matches the name (wildcards allowed, case ignored);
  /// false when none does; Failure for any other refusal (76 missing directory, ...).
  bool exists(const ByteText& name);
  /// Opens file 1, the input, for reading from its start; never creates it.
  void open_input(const ByteText& name);
  /// Opens file 2, the listing, created or cut to length 0. Failure 75 when the name
  /// leads to the open input itself, before anything is opened for writing.
  void open_output(const ByteText& name);
  /// One read of up to `limit` bytes (at most 32,750) from the input's position.
  ByteText read_input(std::size_t limit);
  /// The text as it is, then CR LF: two writes, nothing buffered. Failure 61 on a short one.
  void write_line(const ByteText& text);
  /// Closes every open file, most recently opened first; a refused close is a Failure.
  void close_all();
  /// As close_all, but refusals are ignored: for the ending of the program.
  void close_all_quietly();

 private:
  struct OpenFile {
    int file_number;  ///< 1 for the input, 2 for the listing file
    FileSystem::Handle handle;
    Access access;
    std::uint32_t position;
    bool end_of_file;
  };

  FileSystem& file_system_;
  std::vector<OpenFile> open_files_;  ///< most recently opened last
};

}  // namespace verdanix
