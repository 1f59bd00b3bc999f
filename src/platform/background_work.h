#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace verdanix {

/// Runs jobs beside the caller: on threads of their own where the platform has them, else
/// at once. A job must touch nothing the caller touches until the caller has seen it end.
class BackgroundWork {
 public:
  virtual ~BackgroundWork() = default;
  /// Starts the job; it may run at once, before this returns.
  virtual void start(std::function<void()> job) = 0;
  /// How many jobs may run at the same time.
  virtual std::size_t width() const = 0;
};

/// Every job run at once, on the caller's thread.
class WorkNow final : public BackgroundWork {
 public:
  void start(std::function<void()> job) override { job(); }
  std::size_t width() const override { return 1; }
};

/// The platform's workers, made when the first job comes; jobs still running when it is
/// destroyed are waited for. Signals never reach its threads.
std::unique_ptr<BackgroundWork> make_background_work();

}  // namespace verdanix
