#include "bench/bench_rig.h"

#include <algorithm>
#include <string_view>

#include "common/failure.h"
#include "console/console.h"
#include "files/file_store.h"
#include "platform/terminal/headless.h"
#include "platform/terminal/terminal_renderer.h"
#include "translate/translation_run.h"

namespace verdanix::bench {
namespace {

constexpr const char* kInputName = "BENCH.BAS";
constexpr const char* kListingName = "BENCH.axl";
constexpr ListingFiles::Handle kInputHandle = 3;
constexpr ListingFiles::Handle kListingHandle = 4;
constexpr std::size_t kDoneLength = 4;  // "DONE", the last text printed
constexpr int kFirstHeaderRow = 3;      // under the two banner rows

// One input file and one listing that only counts what it is given.
class CountingFiles final : public ListingFiles {
 public:
  CountingFiles(const std::string& image, RunFigures& figures) : image_(image), figures_(figures) {}

  FsStatus list_directory(const std::string&, std::vector<std::string>& names) override {
    names.assign({kInputName});
    return kFsOk;
  }
  FsStatus inspect(const std::string& path, EntryInfo& info) override {
    info = EntryInfo{};
    if (path == kInputName || (listing_made_ && path == kListingName)) {
      info.kind = EntryKind::regular;
    }
    return kFsOk;
  }
  FsStatus open_for_reading(const std::string&, Handle& handle) override {
    handle = kInputHandle;
    return kFsOk;
  }
  FsStatus open_for_replacing(const std::string&, const FileIdentity&, Handle& handle) override {
    listing_made_ = true;
    handle = kListingHandle;
    return kFsOk;
  }
  FsStatus cut_to_empty(Handle) override { return kFsOk; }
  FsStatus read(Handle, std::uint8_t* buffer, std::size_t size, std::size_t& received) override;
  FsStatus write(Handle, const std::uint8_t*, std::size_t size, std::size_t& accepted) override;
  FsStatus close(Handle) override { return kFsOk; }
  FsStatus identity(Handle handle, FileIdentity& identity) override {
    identity = FileIdentity{1, static_cast<std::uint64_t>(handle)};
    return kFsOk;
  }

 private:
  const std::string& image_;
  RunFigures& figures_;
  bool listing_made_ = false;
};

FsStatus CountingFiles::read(Handle, std::uint8_t* buffer, std::size_t size,
                             std::size_t& received) {
  received = std::min(size, image_.size());
  image_.copy(reinterpret_cast<char*>(buffer), received);
  return kFsOk;
}

// Every line is one write: its text, then CR LF.
FsStatus CountingFiles::write(Handle, const std::uint8_t* bytes, std::size_t size,
                              std::size_t& accepted) {
  ++figures_.listing_writes;
  if (size >= 2 && bytes[size - 2] == '\r' && bytes[size - 1] == '\n') {
    ++figures_.listing_lines;
    figures_.listing_text_bytes += size - 2;
  } else {
    figures_.listing_text_bytes += size;
  }
  accepted = size;
  return kFsOk;
}

// The real renderer into a sink that only counts. Keeps what is needed to tell how many
// characters the run printed besides the listing: the banner and the header of page 1,
// and how often the screen was cleared (each clear is followed by a header).
class CountingTerminal final : public Display {
 public:
  explicit CountingTerminal(RunFigures& figures)
      : renderer_(GlyphSet::cp437, TerminalSize{kScreenRows, kMaxColumns}), figures_(figures) {}
  int width() const override { return kMaxColumns; }
  void show(const ScreenFrame& frame) override {
    note(frame);
    send(renderer_.render(frame));
  }
  void give_back(const ScreenFrame& frame) override { send(renderer_.give_back(frame)); }

  /// Characters printed outside the listing: banner, one header per clear, "DONE".
  std::size_t characters_besides_listing() const;

 private:
  void send(std::string_view bytes) {
    ++figures_.operations;
    figures_.terminal_bytes += bytes.size();
    figures_.terminal_writes += bytes.empty() ? 0 : 1;
  }
  void note(const ScreenFrame& frame);

  TerminalRenderer renderer_;
  RunFigures& figures_;
  ScreenFrame first_page_{};  ///< the first page as it stood before the next clear
  int clears_ = 0;
};

bool is_blank(const ScreenFrame& frame) {
  return std::all_of(frame.storage.begin(), frame.storage.end(),
                     [](const ScreenRow& row) { return row == blank_screen_row(); });
}

// The length of a row up to its last non-blank cell: a centred banner or the header.
std::size_t row_length(const ScreenFrame& frame, int row) {
  std::size_t length = 0;
  for (int column = 1; column <= frame.width; ++column) {
    if (frame.at(row, column) != Cell{}) {
      length = static_cast<std::size_t>(column);
    }
  }
  return length;
}

void CountingTerminal::note(const ScreenFrame& frame) {
  if (is_blank(frame)) {
    ++clears_;
  } else if (clears_ == 1) {
    first_page_ = frame;
  }
}

std::size_t CountingTerminal::characters_besides_listing() const {
  const std::size_t banner = row_length(first_page_, 1) + row_length(first_page_, 2);
  const std::size_t header = row_length(first_page_, kFirstHeaderRow);
  return banner + header * static_cast<std::size_t>(clears_) + kDoneLength;
}

class InstantClock final : public Clock {
 public:
  std::int64_t now_ns() override { return now_; }
  void sleep_until_ns(std::int64_t deadline) override { now_ = deadline; }

 private:
  std::int64_t now_ = 0;
};

// The terminal's bell goes into the counted bytes like any other output.
class CountingSpeaker final : public Speaker {
 public:
  explicit CountingSpeaker(RunFigures& figures) : figures_(figures) {}
  bool audible() const override { return true; }
  void start_tone() override {
    ++figures_.operations;
    ++figures_.terminal_writes;
    ++figures_.terminal_bytes;
  }
  void stop_tone() override {}

 private:
  RunFigures& figures_;
};

class NamedOnCommandLine final : public CommandLine {
 public:
  std::string argument_text() const override { return kInputName; }
};

struct RunEnded {
  int status;
};

class ThrowingExit final : public ProcessExit {
 public:
  [[noreturn]] void exit(int status) override { throw RunEnded{status}; }
};

}  // namespace

RunFigures run_into_null_terminal(const std::string& image) {
  RunFigures figures;
  CountingTerminal terminal(figures);
  HeadlessKeyboard keyboard;
  CountingSpeaker speaker(figures);
  InstantClock clock;
  NamedOnCommandLine command_line;
  CountingFiles file_system(image, figures);
  ThrowingExit process;
  Console console(ConsoleDevices{terminal, keyboard, speaker, clock, command_line});
  FileStore files(file_system);
  try {
    run_translation(RunServices{console, files, process});
  } catch (const RunEnded&) {
    // every run ends here; its status is not a figure
  }
  figures.characters_shown = figures.listing_text_bytes + terminal.characters_besides_listing();
  return figures;
}

}  // namespace verdanix::bench
