#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "disk/cli/arguments.h"
#include "platform/memory/memory_file_system.h"

namespace verdanix::web {

/// The message of work that ran out of memory.
inline constexpr std::string_view kOutOfMemoryMessage = "verdanix-disk: out of memory\n";

/// What one piece of work gave: its bytes (empty when none), the name they go by, and the
/// messages, worded as the command line words them on standard error.
struct WorkResult {
  std::string bytes;
  std::string name;
  std::string messages;
};

/// One screen: 25 rows, each the UTF-8 text of its 80 cells' code page 437 glyphs.
using ScreenText = std::vector<std::string>;

struct ScreenPages {
  std::vector<ScreenText> screens;  ///< in the order shown; the last is the one left showing
  std::string messages;
};

/// The work of the page in a browser, over files held in memory: the files opened, and
/// verdanix-disk's commands and verdanix's run on them, exactly as on the command line in a
/// folder holding just those files. Nothing it does throws: a failure, out of memory too,
/// comes back as a message.
class WebSession {
 public:
  /// The set of opened files becomes just this one.
  void open(const std::string& name, std::string bytes);
  /// Adds a file to the set (one of the same name is replaced).
  void add(const std::string& name, std::string bytes);
  /// The names of the set, in the order opened.
  const std::vector<std::string>& names() const { return names_; }

  /// What `catalog --json NAME...` prints over the set.
  WorkResult catalog_json();
  /// The listing `translate NAME -n PLACE -o OUT` writes for a program's place (NAME being
  /// the place's first part), and its file name; no bytes when nothing was written. A
  /// place that is an opened file itself is that file read as a program: the listing
  /// verdanix writes for it.
  WorkResult listing(const std::string& place);
  /// Every file `translate NAME... -o OUT` writes over the set, as one stored zip of their
  /// paths under OUT.
  WorkResult listings_zip();
  /// The program at the place as `extract` writes it, then verdanix run on it by that
  /// file's name: every screen the run showed. A place that is an opened file itself is
  /// that file, as verdanix shows it.
  ScreenPages screen_pages(const std::string& place);

  /// The name a file is kept by: its own name, with no folder in it.
  static std::string kept_name(const std::string& name);

 private:
  /// verdanix-disk's request run on the opened file `name` (every file of the set when it
  /// is empty); with `written`, the files it wrote into a folder of its own (path under
  /// it, bytes) in name order, the folder then removed; its messages.
  WorkResult run_disk(disk::Request request, const std::string& name,
                      std::vector<std::pair<std::string, std::string>>* written);
  bool is_opened_file(const std::string& place) const;
  /// A folder name no opened file has.
  std::string fresh_folder() const;

  InMemoryFileSystem files_;
  std::vector<std::string> names_;
};

}  // namespace verdanix::web
