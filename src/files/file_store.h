#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_text.h"
#include "platform/listing_files.h"

namespace verdanix {

/// Every file operation of the translation run: the existence test, opening the input and
/// the listing file, the single read, the listing lines, closing. Decides the exact bytes
/// written and the failure number of every refusal; throws Failure, never retries.
class FileStore {
 public:
  explicit FileStore(ListingFiles& file_system);

  /// True when an ordinary file matches the name (wildcards allowed, case ignored);
  /// false when none does; Failure for any other refusal (76 missing directory, ...).
  bool exists(const ByteText& name);
  /// Opens file 1, the input, for reading only from its start; never creates it.
  void open_input(const ByteText& name);
  /// Opens file 2, the listing, created when missing and locked; an existing one is cut to
  /// length 0 only once the input has been read. Failure 75, with nothing changed, when the
  /// name leads to the open input itself or to a file that may not be replaced.
  void open_output(const ByteText& name);
  /// One read of up to `limit` bytes (at most 32,750) from the input's position; then the
  /// listing, when open, is cut to length 0.
  ByteText read_input(std::size_t limit);
  /// The text as it is, then CR LF, in one write; nothing kept back. Failure 61 on a short
  /// one, at the text's place or the line end's, wherever the write stopped. A listing not
  /// yet cut is cut first.
  void write_line(std::string_view text);
  /// Closes every open file, most recently opened first; a refused close is a Failure.
  void close_all();
  /// As close_all, but refusals are ignored: for the ending of the program.
  void close_all_quietly();

 private:
  struct OpenFile {
    int file_number;  ///< 1 for the input, 2 for the listing file
    ListingFiles::Handle handle;
    bool awaiting_cut;  ///< the listing's old bytes are still there
  };

  /// The open input's identity, which the listing must never be; none without an input.
  FileIdentity input_identity();
  /// Cuts the listing to length 0 unless that was done already.
  void cut_waiting_listing();
  void cut_if_waiting(OpenFile& listing);
  OpenFile* find_open(int file_number);
  OpenFile& open_file(int file_number, int where);

  ListingFiles& file_system_;
  std::vector<OpenFile> open_files_;  ///< most recently opened last
};

}  // namespace verdanix
