#include "frontends/web/web_session.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "common/ascii.h"
#include "console/console.h"
#include "disk/cli/disk_program.h"
#include "files/file_store.h"
#include "frontends/web/stored_zip.h"
#include "platform/memory/memory_devices.h"
#include "platform/memory/screen_recorder.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/headless.h"
#include "translate/translation_run.h"

namespace verdanix::web {
namespace {

constexpr std::string_view kFailed = "verdanix-disk: the work failed unexpectedly\n";
constexpr std::size_t kMostZipMembers = 0xFFFF;  // a zip without its 64-bit records

class StringOutput final : public StandardOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// The work, with anything it throws turned into the message it ends with.
template <typename Result, typename Work>
Result guarded(Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    Result result;
    result.messages += kOutOfMemoryMessage;
    return result;
  } catch (...) {
    Result result;
    result.messages += kFailed;
    return result;
  }
}

// The opened file a place lies in: its first part.
std::string file_of_place(const std::string& place) {
  return place.substr(0, place.find('/'));
}

// The command on the one file at the place, named as the catalog gave it (a * or ? in it
// as itself).
disk::Request one_file(disk::Command command, const std::string& place) {
  disk::Request request;
  request.command = command;
  request.names = {place};
  request.literal_names = true;
  request.summary = false;  // the catalog's own count stands above it
  return request;
}

std::string last_part(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

ScreenText screen_text(const RecordedScreen& screen) {
  ScreenText rows;
  for (const auto& cells : screen) {
    std::string row;
    for (const std::uint8_t byte : cells) {
      row += cp437_glyph(byte);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// What verdanix did with a file: every screen it showed, what it told at its end, and the
// listing it wrote.
struct VerdanixRun {
  ScreenPages pages;
  WorkResult listing;
};

// verdanix run on a folder holding only this file, its name the command argument, as
// verdanix runs with no keyboard to ask on.
VerdanixRun run_verdanix(const std::string& name, std::string bytes) {
  InMemoryFileSystem files;
  files.add_file(name, std::move(bytes));
  ScreenRecorder display;
  HeadlessKeyboard keyboard;
  SilentSpeaker speaker;
  StillClock clock;
  GivenCommandLine command_line(name);
  UnwindingExit process;
  Console console(ConsoleDevices{display, keyboard, speaker, clock, command_line});
  FileStore store(files);
  try {
    run_translation(RunServices{console, store, process});
  } catch (const RunEnded&) {
    // every run ends here
  }
  VerdanixRun run;
  for (const RecordedScreen& screen : display.screens()) {
    run.pages.screens.push_back(screen_text(screen));
  }
  run.pages.messages = process.told_at_exit();
  run.listing.messages = run.pages.messages;
  for (const std::string& path : files.files_under("")) {
    if (path != name) {
      run.listing.name = path;
      run.listing.bytes = files.file_bytes(path);
    }
  }
  return run;
}

}  // namespace

std::string WebSession::kept_name(const std::string& name) {
  std::string kept = name;
  std::replace(kept.begin(), kept.end(), '/', '_');
  std::replace(kept.begin(), kept.end(), '\\', '_');
  // Names the command line reads as something else: none, this folder, its parent, input.
  if (kept.empty() || kept == "." || kept == ".." || kept == "-") {
    kept = "_" + kept;
  }
  return kept;
}

void WebSession::open(const std::string& name, std::string bytes) {
  for (const std::string& old : names_) {
    files_.remove(old);
  }
  names_.clear();
  add(name, std::move(bytes));
}

void WebSession::add(const std::string& name, std::string bytes) {
  const std::string kept = kept_name(name);
  files_.add_file(kept, std::move(bytes));
  if (std::find(names_.begin(), names_.end(), kept) == names_.end()) {
    names_.push_back(kept);
  }
}

bool WebSession::is_opened_file(const std::string& place) const {
  return std::find(names_.begin(), names_.end(), place) != names_.end();
}

std::string WebSession::fresh_folder() const {
  std::string folder = "verdanix-out";
  for (int n = 2; std::any_of(names_.begin(), names_.end(),
                              [&](const std::string& kept) { return ascii_lower(kept) == folder; });
       ++n) {
    folder = "verdanix-out" + std::to_string(n);
  }
  return folder;
}

WorkResult WebSession::run_disk(disk::Request request, const std::string& name,
                                std::vector<std::pair<std::string, std::string>>* written) {
  const std::string folder = fresh_folder();
  if (written != nullptr) {
    files_.remove(folder);  // whatever a run that failed half way left there
    request.directory = folder;
  }
  request.images = name.empty() ? names_ : std::vector<std::string>{name};
  StringOutput out;
  StringOutput err;
  disk::run_disk_request(request, {.file_system = files_, .out = out, .err = err});
  if (written != nullptr) {
    for (const std::string& path : files_.files_under(folder)) {
      written->emplace_back(path, files_.file_bytes(folder + "/" + path));
    }
    files_.remove(folder);
  }
  return WorkResult{.bytes = std::move(out.text()), .name = {}, .messages = std::move(err.text())};
}

WorkResult WebSession::catalog_json() {
  return guarded<WorkResult>([&] {
    disk::Request request;
    request.command = disk::Command::catalog;
    request.json = true;
    return run_disk(request, "", nullptr);
  });
}

WorkResult WebSession::listing(const std::string& place) {
  return guarded<WorkResult>([&] {
    if (is_opened_file(place)) {
      return run_verdanix(place, files_.file_bytes(place)).listing;
    }
    std::vector<std::pair<std::string, std::string>> written;
    WorkResult result =
        run_disk(one_file(disk::Command::translate, place), file_of_place(place), &written);
    result.bytes.clear();
    if (!written.empty()) {
      result.name = last_part(written.front().first);
      result.bytes = std::move(written.front().second);
    }
    return result;
  });
}

WorkResult WebSession::listings_zip() {
  return guarded<WorkResult>([&] {
    std::vector<std::pair<std::string, std::string>> written;
    disk::Request request;
    request.command = disk::Command::translate;
    WorkResult result = run_disk(request, "", &written);
    result.bytes.clear();
    if (written.size() > kMostZipMembers) {
      result.messages += "verdanix-disk: " + std::to_string(written.size()) +
                         " listings are more than one zip holds here\n";
    } else if (!written.empty()) {
      result.name = "listings.zip";
      result.bytes = stored_zip(written);
    }
    return result;
  });
}

ScreenPages WebSession::screen_pages(const std::string& place) {
  return guarded<ScreenPages>([&] {
    if (is_opened_file(place)) {
      return run_verdanix(place, files_.file_bytes(place)).pages;
    }
    std::vector<std::pair<std::string, std::string>> written;
    const WorkResult extracted =
        run_disk(one_file(disk::Command::extract, place), file_of_place(place), &written);
    if (written.empty()) {
      return ScreenPages{.screens = {}, .messages = extracted.messages};
    }
    ScreenPages pages =
        run_verdanix(last_part(written.front().first), std::move(written.front().second)).pages;
    pages.messages = extracted.messages + pages.messages;
    return pages;
  });
}

}  // namespace verdanix::web
