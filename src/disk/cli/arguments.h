#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verdanix::disk {

inline constexpr std::string_view kProgramName = "verdanix-disk";
/// The IMAGE that stands for standard input.
inline constexpr std::string_view kStandardInput = "-";

/// What --help prints.
std::string_view usage_text();

/// What a command line asks for.
enum class Command { catalog, extract, list, translate, tokenise, create, put, find };

struct Request {
  Command command = Command::catalog;
  std::vector<std::string> images;  ///< at least one; "-" is standard input
  std::string directory;            ///< empty: the current folder
  bool json = false;
  bool line_feeds = false;  ///< list: LF alone at each line's end
  bool lossless = false;    ///< list, translate: the listing that keeps every byte
  bool all = false;         ///< extract: every file as stored, named NAME#TTAAAA
  bool text = false;        ///< extract: each text file also as plain text, NAME.txt
  bool disks = false;       ///< extract: each disk an archive holds, back as a disk image
  /// new: the blank disk's file system ("dos33" or "prodos"), its DOS 3.3 volume number or
  /// its ProDOS volume name.
  std::string file_system;
  int volume_number = 254;
  std::string volume_name;
  std::string boot_from;  ///< new: the master disk whose boot code and system files it takes
  bool replace = false;   ///< put: a file of the name on the disk is replaced
  std::string as_name;    ///< put: the disk name of a single FILE
  bool fix_map = false;   ///< put: a map of free space that lies is rebuilt from the files
  /// put: put even where it would otherwise refuse to drop or overwrite something (a locked
  /// file replaced, or bytes of the old program a plain listing could not show)
  bool force = false;
  /// -1 (-q): only problems and the summary are told; 1 (-v): also what is passed by.
  int verbosity = 0;
  /// Program names or patterns (* and ?, case ignored); none: every Applesoft program.
  std::vector<std::string> names;
  /// The names are matched as written, a * or ? in them too: a front end naming one file
  /// by the place the catalog gave it.
  bool literal_names = false;
  /// A run over many disks ends with its count of disks, programs and problems; a front end
  /// that asks for one program out of them has no use for it.
  bool summary = true;
};

/// What the words after the program's name ask for (neither --help nor --version among
/// them), or none with the complaint in `error`. Commands and options come in any order.
/// Every positional word after the command is an IMAGE, but one that `names_host_entry`
/// finds nothing for (after the first) is taken as a program name, as 1.0 took it, with a
/// line in `notes` that -n is the way; unless it looks like a path (a disk image's or an
/// archive's ending, or a folder part on the host), when it stays an IMAGE to be told
/// missing.
std::optional<Request> parse_arguments(
    const std::vector<std::string>& arguments,
    const std::function<bool(const std::string&)>& names_host_entry, std::string& error,
    std::vector<std::string>& notes);

/// True when the word holds * or ?.
bool is_pattern(std::string_view word);

}  // namespace verdanix::disk
