#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "disk/cli/host_files.h"
#include "platform/background_work.h"
#include "platform/command_line.h"
#include "platform/output_files.h"

namespace verdanix::disk {

/// Output files made in the background while the run goes on to the next ones, with
/// everything the run says kept in the order it said it: a file's result is told where
/// the run asked for the file, whenever the file was made. A new name's file is made by
/// the workers; any other (a name taken, a system without one-step files) is written on
/// the run's own thread when its turn comes, as HostFileWriter writes it.
class OrderedWrites {
 public:
  /// Told, in the run's order, what became of a file: "" when written, else why not.
  using Done = std::function<void(const std::string& refusal)>;

  OrderedWrites(BackgroundWork& work, OutputFiles& file_system, HostFileWriter& writer);
  ~OrderedWrites();
  OrderedWrites(const OrderedWrites&) = delete;
  OrderedWrites& operator=(const OrderedWrites&) = delete;

  /// A stream whose texts wait their turn behind the files asked for before them.
  StandardOutput& in_turn(StandardOutput& stream);

  /// Writes the file, never over the `image` the run reads.
  void write(std::string path, OutputKind kind, std::string bytes, const FileIdentity& image,
             Done done);

  /// Waits for every file and tells all that waits.
  void finish();

 private:
  struct Pending;
  class TurnStream;

  void say(StandardOutput& stream, std::string_view text);
  /// Tells what is done at the front; with `wait`, waits for the front first.
  void tell_front(bool wait);
  void complete(Pending& pending);
  bool over_bounds() const;

  BackgroundWork& work_;
  OutputFiles& file_system_;
  HostFileWriter& writer_;
  std::deque<std::unique_ptr<Pending>> queue_;
  std::deque<std::unique_ptr<TurnStream>> streams_;
  /// Paths of files not yet told, by their folded form: two files of one name are never
  /// made at once.
  std::unordered_map<std::string, int> in_flight_;
  std::size_t bytes_waiting_ = 0;  ///< of the files not yet told
  bool telling_ = false;           ///< a file's `done` runs: what it says goes out at once
};

}  // namespace verdanix::disk
