#include "disk/cli/progress_line.h"

#include <algorithm>

namespace verdanix::disk {
namespace {

// Where the width is not known: short of an 80-column terminal's.
constexpr std::size_t kDefaultColumns = 80;

}  // namespace

class ProgressLine::ClearingStream final : public StandardOutput {
 public:
  ClearingStream(ProgressLine& line, StandardOutput& stream) : line_(line), stream_(stream) {}
  void write(std::string_view text) override {
    line_.clear();
    stream_.write(text);
  }

 private:
  ProgressLine& line_;
  StandardOutput& stream_;
};

ProgressLine::ProgressLine(StandardOutput& terminal, Clock& clock, std::function<int()> columns)
    : terminal_(terminal), clock_(clock), columns_(std::move(columns)), started_(clock.now_ns()) {}

// One short of the terminal's width as it is now: a line that reached the last column
// could wrap, and the carriage return would then write over its second row only.
std::size_t ProgressLine::longest_shown() const {
  const int columns = columns_ ? columns_() : 0;
  return (columns > 1 ? static_cast<std::size_t>(columns) : kDefaultColumns) - 1;
}

ProgressLine::~ProgressLine() = default;

StandardOutput& ProgressLine::clearing(StandardOutput& stream) {
  streams_.push_back(std::make_unique<ClearingStream>(*this, stream));
  return *streams_.back();
}

void ProgressLine::show(const std::string& text) {
  const std::int64_t now = clock_.now_ns();
  // Taken away for other output, it comes back no sooner either.
  if (now - started_ < kShownAfterNs || (ever_shown_ && now - last_shown_ < kRewrittenEveryNs)) {
    return;
  }
  const std::size_t longest = longest_shown();
  const std::string line = text.substr(0, longest);
  // Blanks over what a longer line before left (no further than the terminal is wide now).
  const std::size_t old_length = std::min(shown_length_, longest);
  const std::size_t blanks = old_length > line.size() ? old_length - line.size() : 0;
  terminal_.write("\r" + line + std::string(blanks, ' ') + (blanks > 0 ? "\r" + line : ""));
  shown_length_ = line.size();
  last_shown_ = now;
  ever_shown_ = true;
}

void ProgressLine::clear() {
  if (shown_length_ == 0) {
    return;
  }
  terminal_.write("\r" + std::string(std::min(shown_length_, longest_shown()), ' ') + "\r");
  shown_length_ = 0;
}

}  // namespace verdanix::disk
