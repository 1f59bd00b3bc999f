#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disk/archive/file_archive.h"
#include "disk/archive/file_volume.h"
#include "disk/fs/disk_image.h"
#include "disk/fs/volume.h"
#include "disk/image/byte_source.h"
#include "platform/file_system.h"

namespace verdanix::disk {

/// One disk image found in what the user named, or the files of an archive, ready to be
/// read.
struct DiskInput {
  std::string place;  ///< how messages and the catalog name it: dir/games/a.dsk, b.zip/x.po
  std::string path;   ///< the host file that holds it whole; empty when `source` does
  /// Its bytes, read where they lie in an archive, unpacked from one (past what memory
  /// keeps, into a scratch file) or read from standard input; null when `path` names it.
  std::shared_ptr<ByteSource> source;
  std::string folder;  ///< where its outputs go under the output folder; empty: straight in it
  bool quiet = false;  ///< met in a folder or an archive: a file that is no image is passed over
  /// The program and other files an archive holds beside its disks, read as a volume.
  std::shared_ptr<FileVolume> files;
  bool block_order_record = false;  ///< a NuFX disk record: its bytes in ProDOS block order
  /// The host file `path` names, opened already by the walk (it closes with this source),
  /// and which file it is: so a disk file is opened once. Null: the run opens `path`.
  std::shared_ptr<ByteSource> opened_file = {};
  FileIdentity identity = {};
  /// The disk `source` holds, recognised already by the walk; null: the run opens it.
  std::unique_ptr<DiskImage> disk = {};
};

/// The work one input file may cost, however deep its archives nest: the bytes of the
/// members opened (stored, unpacked or ungzipped) and the entries read. A real collection
/// never comes near it; an archive whose members overlap or unpack a thousandfold ends at
/// it, with one problem told.
class WorkBudget {
 public:
  static constexpr std::uint64_t kFloorBytes = std::uint64_t{256} << 20;
  static constexpr std::uint64_t kBytesPerInputByte = 16;
  static constexpr std::uint64_t kMostEntries = 1000000;

  /// The budget of an input of `input_size` bytes: 256 MB and 16 times its size.
  explicit WorkBudget(std::uint64_t input_size)
      : bytes_left_(kFloorBytes + kBytesPerInputByte * input_size), limit_(bytes_left_) {}
  /// False, and every later call too, once the bytes or entries pass what is left.
  bool take(std::uint64_t bytes, std::uint64_t entries = 0);
  bool spent() const { return spent_; }
  std::uint64_t bytes_left() const { return bytes_left_; }
  /// Told once: true the first time it is asked after the budget is spent.
  bool first_told() { return spent_ && !std::exchange(told_, true); }
  /// What was passed, for the problem told.
  std::string what() const;

 private:
  std::uint64_t bytes_left_;
  std::uint64_t limit_;
  std::uint64_t entries_left_ = kMostEntries;
  bool spent_ = false;
  bool told_ = false;
};

/// Finds the disk images an IMAGE holds: a disk image is one; a folder is walked in name
/// order (symbolic links not followed); a zip or Binary II file member by member, its
/// Applesoft programs (ProDOS type $FC, or a zip member named NAME#fc....) read as the
/// archive's own files; a gzip file unpacked; nested as deep as kDeepestNesting.
/// `collection` gives every disk a folder of its own for its outputs, named from its place.
class CollectionWalk {
 public:
  static constexpr int kDeepestNesting = 8;
  /// The most bytes a member may unpack to: the largest disk image.
  static constexpr std::size_t kLargestMember = std::size_t{65536} * 512;

  struct Services {
    FileSystem& file_system;
    std::function<void(DiskInput)> on_disk;
    /// A place that could not be read, and why.
    std::function<void(const std::string& place, const std::string& why)> on_problem;
    /// Standard input a piece at a time, as DiskProgramServices reads it; null: none.
    std::function<bool(std::size_t limit, std::string& bytes)> read_input;
    /// The folder the run writes to: never walked as input.
    FileIdentity output_folder{};
    /// A member of an archive that is neither a disk nor an Apple II file, and why.
    std::function<void(const std::string& place, const std::string& why)> on_passed_over;
    /// A folder not walked as input (hidden, or the output folder), and why.
    std::function<void(const std::string& place, const std::string& why)> on_not_walked;
    /// Every member that holds a disk (a NuFX disk record, or one named as a disk image)
    /// is a disk, with a file system on it or not: for disks given back whole.
    bool every_disk = false;
  };

  explicit CollectionWalk(Services services) : services_(std::move(services)) {}

  /// Walks one IMAGE of the command line; `folder` is its own folder for outputs (empty
  /// when its disks' outputs go straight into the output folder).
  void walk(const std::string& image, bool collection, const std::string& folder);

 private:
  struct Member {
    std::string name;
    std::shared_ptr<ByteSource> bytes;
    int file_type = -1;  ///< the ProDOS file type where the archive keeps one
    std::uint32_t aux = 0;
    std::size_t index = 0;  ///< in the archive
    bool holds_disk = false;
    std::unique_ptr<DiskImage> disk = {};  ///< what `bytes` hold, once recognised as a disk
  };
  enum class MemberKind { archive, disk, file, other };
  /// What the look at an archive named alone learnt of its members, so that the walk after
  /// it recognises none of them again: each member's kind (by index; none where it could
  /// not be opened or was not reached), the members recognised as disks, kept whole
  /// (two at most: the look stops at the second volume), and the same of the archives in it.
  struct Learnt {
    std::vector<std::optional<MemberKind>> kinds;
    std::map<std::size_t, Member> disks;
    std::map<std::size_t, Learnt> inner;

    std::optional<MemberKind> kind_at(std::size_t index) const {
      return index < kinds.size() ? kinds[index] : std::nullopt;
    }
    Learnt* inner_at(std::size_t index) {
      const auto found = inner.find(index);
      return found == inner.end() ? nullptr : &found->second;
    }
  };

  void walk_folder(const std::string& path, const std::string& place, const std::string& folder,
                   int depth);
  void walk_file(const std::string& path, const std::string& place, const std::string& folder,
                 bool collection, bool quiet, int depth);
  /// `alone`: the source is the one IMAGE of the command line. `learnt`: what a look at an
  /// archive the source is a member of learnt of the source's members (null: nothing).
  void walk_source(std::shared_ptr<ByteSource> source, const std::string& place,
                   const std::string& folder, bool collection, bool quiet, int depth, bool alone,
                   Learnt* learnt = nullptr);
  void walk_archive(const std::shared_ptr<ByteSource>& source, const std::string& place,
                    const std::string& folder, int depth, bool alone, Learnt* learnt);
  /// `straight`: the disk or files the archive holds have `folder` for their outputs.
  void walk_members(const std::shared_ptr<FileArchive>& archive, ArchiveKind kind,
                    const std::string& place, const std::string& folder, bool straight, int depth,
                    Learnt* learnt);
  /// The member at `index`: a disk kept by the look, else opened (null when it cannot be,
  /// `why` says why, or the budget is spent).
  Member member_at(FileArchive& archive, std::size_t index, Learnt* learnt, std::string& why);
  bool holds_one_volume(FileArchive& archive, int depth, Learnt& learnt);
  bool count_volumes(FileArchive& archive, int depth, int& volumes, Learnt& learnt);
  /// Null with the reason in `why`; `kind` is what the source began as.
  std::shared_ptr<FileArchive> open_archive(std::shared_ptr<ByteSource> source, std::string& why,
                                            ArchiveKind* kind = nullptr);
  /// What a member is; a type its name carries (NAME#fc0801) taken into it. A `known` kind
  /// is the look's: the member is then not recognised again.
  MemberKind kind_of(Member& member, std::optional<MemberKind> known = {});
  /// Standard input, to be read; null when it cannot be.
  std::shared_ptr<ByteSource> standard_input();
  /// The member opened, its bytes and entry taken from the budget; null when it cannot be
  /// opened (`why` says why) or the budget is spent.
  std::shared_ptr<ByteSource> open_member(FileArchive& archive, std::size_t index,
                                          std::string& why);
  /// The budget's problem, told once for the input, naming what was left unread.
  void tell_spent(const std::string& place, std::size_t unread, std::size_t all);
  void take_member(Member member, const std::string& place, const std::string& folder,
                   bool straight, int depth, std::vector<FileVolume::File>& files, Learnt* learnt);

  Services services_;
  WorkBudget budget_{0};        ///< of the input file being walked
  std::uint64_t unpacked_ = 0;  ///< every byte the archives here have unpacked
};

/// The last part of a path, without a / or \ after it.
std::string last_part(const std::string& path);

/// The folder under the output folder for a place's outputs: each part of `name` (split
/// at /) made a safe host name, after `folder`.
std::string folder_below(const std::string& folder, const std::string& name);

}  // namespace verdanix::disk
