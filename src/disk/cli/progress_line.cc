#include "disk/cli/progress_line.h"

namespace verdanix::disk {
namespace {

// Short of an 80-column terminal's width: a longer line would wrap, and the carriage
// return would then write over its second row only.
constexpr std::size_t kLongestShown = 79;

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

ProgressLine::ProgressLine(StandardOutput& terminal, Clock& clock)
    : terminal_(terminal), clock_(clock), started_(clock.now_ns()) {}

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
  const std::string line = text.substr(0, kLongestShown);
  // Blanks over what a longer line before left.
  const std::size_t blanks = shown_length_ > line.size() ? shown_length_ - line.size() : 0;
  terminal_.write("\r" + line + std::string(blanks, ' ') + (blanks > 0 ? "\r" + line : ""));
  shown_length_ = line.size();
  last_shown_ = now;
  ever_shown_ = true;
}

void ProgressLine::clear() {
  if (shown_length_ == 0) {
    return;
  }
  terminal_.write("\r" + std::string(shown_length_, ' ') + "\r");
  shown_length_ = 0;
}

}  // namespace verdanix::disk
