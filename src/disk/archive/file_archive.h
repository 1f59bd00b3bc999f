#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/image/byte_source.h"
#include "disk/image/unpacked_bytes.h"
#include "disk/image/unread.h"

namespace verdanix::disk {

/// The kinds of file archive read. A self-extracting NuFX file is a NuFX archive.
enum class ArchiveKind { nufx, binary_two, zip };

/// One member of a file archive, as its directory tells it.
struct ArchivedFile {
  std::string name;          ///< the member's name in the archive, as stored
  std::uint64_t length = 0;  ///< bytes once unpacked
  int file_type = -1;        ///< the ProDOS file type where the archive keeps one
  std::uint32_t aux = 0;     ///< and its aux type
  bool holds_disk = false;   ///< a whole disk image rather than a file
  /// What the member's bytes use that is not read: `open_member` refuses it for that.
  UnreadFeature unread;
};

/// A container of files rather than of sectors (NuFX, Binary II, zip): its members, and
/// the bytes of each. Each format is one implementation in this folder.
class FileArchive {
 public:
  virtual ~FileArchive() = default;
  const std::vector<ArchivedFile>& members() const { return members_; }
  /// Damage met in the archive's directory or headers, told by place; the members read
  /// before it are all there.
  const std::vector<std::string>& problems() const { return problems_; }
  /// The member's bytes, to be read: a stored one where it lies in the archive, a
  /// compressed one unpacked (past what memory keeps, into a scratch file); null with the
  /// reason in `why` when they cannot be had.
  virtual std::shared_ptr<ByteSource> open_member(std::size_t member, std::string& why) = 0;

  /// The member's bytes whole, for one known to be small; false with the reason in `why`.
  bool unpack(std::size_t member, std::string& bytes, std::string& why) {
    bytes.clear();
    const std::shared_ptr<ByteSource> source = open_member(member, why);
    if (!source) {
      return false;
    }
    bytes = whole_of(*source);
    if (bytes.size() != source->size()) {
      why = "its bytes could not be read";
      return false;
    }
    return true;
  }

 protected:
  std::vector<ArchivedFile> members_;
  std::vector<std::string> problems_;
};

}  // namespace verdanix::disk
