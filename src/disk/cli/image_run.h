#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/applesoft/listing.h"
#include "common/shown_text.h"
#include "disk/cli/arguments.h"
#include "disk/cli/collection.h"
#include "disk/cli/disk_program.h"
#include "disk/cli/find_command.h"
#include "disk/cli/host_files.h"
#include "disk/cli/ordered_writes.h"
#include "disk/cli/passed_over.h"
#include "disk/fs/disk_image.h"
#include "disk/image/byte_source.h"

namespace verdanix::disk {

// What a run over many disks did, for the summary at its end.
struct RunTally {
  std::size_t images = 0;
  std::size_t programs = 0;
  std::size_t written = 0;
  std::size_t problems = 0;
  std::vector<PassedOver> passed_over;  ///< files in folders and archives not read as disks
  std::size_t json_documents = 0;       ///< catalogs written into the list of many disks
  std::size_t files_failed = 0;         ///< outputs not written, told after their disk's run
  std::size_t listed = 0;               ///< listings written to standard output
  std::vector<FoundFile> found;         ///< find: every file named, in the order met
  bool among_many = false;              ///< a disk was one of many: a name is missing from them all
};

/// One disk image (or an archive's own files) read and worked on as the request asks:
/// its catalog shown, or its programs extracted, listed or translated.
class ImageRun {
 public:
  ImageRun(const DiskProgramServices& services, const Request& request, DiskInput input,
           std::vector<bool>& names_found, RunTally& tally, OrderedWrites& writes)
      : services_(services),
        request_(request),
        input_(std::move(input)),
        image_(input_.place),
        names_found_(names_found),
        tally_(tally),
        writes_(writes) {}

  int execute();

  /// extract --disks: the disk written back whole as a disk image file, if an archive
  /// held it.
  int give_back_disk();

 private:
  // Whatever the text holds (names from the image, the user's paths), the terminal sees
  // no byte that could act on it.
  void message(const std::string& text) { services_.err.write(message_line(image_, text)); }
  static std::string message_line(const std::string& image, const std::string& text) {
    return std::string(kProgramName) + ": " + shown_host(image) + ": " + shown_host(text) + "\n";
  }
  /// A routine note, which --quiet keeps back.
  void note(const std::string& text) {
    if (request_.verbosity >= 0) {
      message(text);
    }
  }
  /// A problem with the disk itself, told and counted.
  void problem(const std::string& text) {
    message(text);
    ++tally_.problems;
  }
  /// A file among many that is read as no disk: named once, with why.
  void pass_over(const std::string& why) {
    message("passed over: " + why);
    tally_.passed_over.push_back({image_, why});
  }
  /// A file that cannot be read: a problem, and among many also a file passed over.
  void unreadable(const std::string& why) {
    problem(why);
    if (input_.quiet) {
      tally_.passed_over.push_back({image_, "unreadable: " + why});
    }
  }
  void file_failed(const CatalogEntry& entry, const std::string& why) {
    message(shown(entry.name) + ": " + why);
    status_ = disk_status::kSomeFilesNotDone;
    ++tally_.problems;
  }
  bool open_image();
  bool open_source();
  void show_catalog();
  /// find: each file a name of the request matches, by its place.
  void show_found();
  std::vector<std::string> reports_from(std::size_t first);
  void note_what_was_skipped();
  std::vector<std::size_t> selection();
  /// Whether a name of the request is a pattern (* or ?) to match by.
  bool names_pattern(const std::string& wanted) const {
    return !request_.literal_names && is_pattern(wanted);
  }
  enum class Match { none, by_name, by_place };
  Match matches(const std::string& wanted, std::size_t index) const;
  std::string whole_paths_hint(const std::string& wanted) const;
  void process(std::size_t index);
  /// The listing to standard output (list) or to its file of that extension (translate).
  void deliver_listing(std::size_t index, Listing listing, std::string_view extension);
  void list_integer(std::size_t index, const std::string& program);
  /// An Integer BASIC program's damage, each as a note after its name.
  void tell_damage(const CatalogEntry& entry, std::string_view program);
  void tell_integer_damage();
  void extract_stored(std::size_t index);
  bool wanted(const CatalogEntry& entry) const;
  std::string host_path(const std::string& name) const;
  /// The path of `name` in the folder `below` the output folder.
  std::string host_path_in(const std::string& below, const std::string& name) const;
  /// Writes the file (perhaps after this run ends); `told` goes to standard output once it
  /// is written.
  void write_file(const CatalogEntry& entry, const std::string& path, OutputKind kind,
                  std::string bytes, std::string told);

  const DiskProgramServices& services_;
  const Request& request_;
  DiskInput input_;
  std::string image_;               ///< its place, as messages name it
  std::vector<bool>& names_found_;  ///< by the request's names: on any image so far
  RunTally& tally_;
  int status_ = disk_status::kDone;
  FileSystem::Handle handle_ = -1;
  FileIdentity image_identity_;
  bool passed_over_ = false;
  std::shared_ptr<ByteSource> source_;
  std::unique_ptr<DiskImage> disk_;
  VolumeCatalog catalog_;  ///< every file of the disk's volumes, the first volume's first
  std::vector<AppleVolume*> volume_of_;          ///< each entry's volume
  std::optional<VolumeCatalog> second_catalog_;  ///< a DOS 3.3 volume beside the ProDOS one
  std::vector<std::string> host_names_;
  OrderedWrites& writes_;  ///< one for the whole command: no file it wrote is replaced
  bool folder_made_ = false;
  bool named_by_place_ = false;  ///< a name of the request matched a file by its place
};

}  // namespace verdanix::disk
