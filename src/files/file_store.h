#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_text.h"
#include "files/name_rules.h"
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
    FileSystem::Handle handle;
    bool awaiting_cut;  ///< the listing's old bytes are still there
  };

  /// Throws the status as a Failure at the place unless it is kFsOk.
  static void check(FsStatus status, int where);
  /// The entry a component names in a directory: exact, else by case; none when absent.
  std::optional<std::string> resolve_entry(const std::string& directory,
                                           const std::string& component, int where);
  /// The directory part resolved component by component from the name's start; 76 for
  /// one that is missing.
  std::string resolve_directories(const PlacedName& name, int where);
  /// The path a name to open leads to; a last component that matches nothing stays as given.
  std::string resolve_path(std::string_view name, int where);
  bool any_file_matches(const std::string& directory, const std::string& pattern);
  bool is_ordinary_file(const std::string& directory, const std::string& entry);
  /// The open input's identity, which the listing must never be; none without an input.
  FileIdentity input_identity();
  /// Cuts the listing to length 0 unless that was done already.
  void cut_waiting_listing();
  OpenFile* find_open(int file_number);
  OpenFile& open_file(int file_number, int where);

  FileSystem& file_system_;
  std::vector<OpenFile> open_files_;  ///< most recently opened last
};

}  // namespace verdanix
