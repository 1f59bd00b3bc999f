#include "disk/cli/ordered_writes.h"

#include <chrono>

#include "common/ascii.h"
#include "disk/cli/host_names.h"

namespace verdanix::disk {
namespace {

// Enough to keep every worker busy; few enough bytes that memory stays small (a text
// waiting is a line or two: it counts as one of the files ahead).
constexpr std::size_t kFilesAhead = 64;
constexpr std::size_t kBytesAhead = std::size_t{8} << 20;

}  // namespace

/// A file asked for, or a text said, waiting its turn.
struct OrderedWrites::Pending {
  // A text: `stream` is set.
  StandardOutput* stream = nullptr;
  std::string text;
  // A file.
  std::string path;
  std::string folded_path;
  OutputKind kind = OutputKind::file;
  std::string bytes;
  FileIdentity image;
  Done done;
  FileIdentity identity;
  std::future<FsStatus> one_step;
};

class OrderedWrites::TurnStream final : public StandardOutput {
 public:
  TurnStream(OrderedWrites& owner, StandardOutput& stream) : owner_(owner), stream_(stream) {}
  void write(std::string_view text) override { owner_.say(stream_, text); }

 private:
  OrderedWrites& owner_;
  StandardOutput& stream_;
};

OrderedWrites::OrderedWrites(BackgroundWork& work, OutputFiles& file_system, HostFileWriter& writer)
    : work_(work), file_system_(file_system), writer_(writer) {}

OrderedWrites::~OrderedWrites() {
  finish();
}

StandardOutput& OrderedWrites::in_turn(StandardOutput& stream) {
  streams_.push_back(std::make_unique<TurnStream>(*this, stream));
  return *streams_.back();
}

void OrderedWrites::say(StandardOutput& stream, std::string_view text) {
  // What a file's `done` says belongs where that file was asked for: at the front now.
  if (telling_) {
    stream.write(text);
    return;
  }
  tell_front(false);
  while (over_bounds()) {
    tell_front(true);
  }
  if (queue_.empty()) {
    stream.write(text);
    return;
  }
  auto pending = std::make_unique<Pending>();
  pending->stream = &stream;
  pending->text = std::string(text);
  queue_.push_back(std::move(pending));
}

void OrderedWrites::write(std::string path, OutputKind kind, std::string bytes,
                          const FileIdentity& image, Done done) {
  auto pending = std::make_unique<Pending>();
  pending->folded_path = ascii_lower(path);
  // A second file of a name waits until the first is told, so that it meets that file as
  // one this run wrote.
  while (in_flight_.count(pending->folded_path) != 0) {
    tell_front(true);
  }
  while (over_bounds()) {
    tell_front(true);
  }
  pending->path = std::move(path);
  pending->kind = kind;
  pending->bytes = std::move(bytes);
  pending->image = image;
  pending->done = std::move(done);
  auto task = std::make_shared<std::packaged_task<FsStatus()>>(
      [&file_system = file_system_, raw = pending.get()] {
        return file_system.write_new_file(raw->path, raw->bytes, raw->identity);
      });
  pending->one_step = task->get_future();
  ++in_flight_[pending->folded_path];
  bytes_waiting_ += pending->bytes.size();
  queue_.push_back(std::move(pending));
  work_.start([task] { (*task)(); });
  tell_front(false);
}

bool OrderedWrites::over_bounds() const {
  return !queue_.empty() && (queue_.size() >= kFilesAhead || bytes_waiting_ >= kBytesAhead);
}

void OrderedWrites::complete(Pending& pending) {
  if (pending.stream != nullptr) {
    pending.stream->write(pending.text);
    return;
  }
  const FsStatus one_step = pending.one_step.get();
  writer_.protect(pending.image);
  const std::string refusal =
      writer_.finish_write(pending.path, pending.kind, pending.bytes, one_step, pending.identity);
  bytes_waiting_ -= pending.bytes.size();
  if (--in_flight_[pending.folded_path] == 0) {
    in_flight_.erase(pending.folded_path);
  }
  pending.done(refusal);
}

void OrderedWrites::tell_front(bool wait) {
  while (!queue_.empty()) {
    Pending& front = *queue_.front();
    const bool ready =
        front.stream != nullptr ||
        front.one_step.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!ready && !wait) {
      return;
    }
    std::unique_ptr<Pending> taken = std::move(queue_.front());
    queue_.pop_front();
    telling_ = true;
    complete(*taken);
    telling_ = false;
    wait = false;
  }
}

void OrderedWrites::finish() {
  while (!queue_.empty()) {
    tell_front(true);
  }
}

}  // namespace verdanix::disk
