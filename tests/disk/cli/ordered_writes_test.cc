// Files made in the background, on real files: whatever order the workers finish in, what
// the run says comes out in the order it said it, and no file of the run is written over.
#include "disk/cli/ordered_writes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/host_file_system.h"
#include "support/scratch_folder.h"

namespace verdanix::disk {
namespace {

// Jobs each on a thread of its own, all joined at the end.
class ThreadPerJob : public BackgroundWork {
 public:
  ~ThreadPerJob() override { join_all(); }

 protected:
  void spawn(std::function<void()> run) { threads_.emplace_back(std::move(run)); }
  // A class whose jobs touch its own members joins them before those go.
  void join_all() {
    for (std::thread& thread : threads_) {
      thread.join();
    }
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

// Each job first sleeps: the later a job starts, the sooner it ends, so files finish in
// the reverse of the order they were asked for.
class ReversingWork final : public ThreadPerJob {
 public:
  void start(std::function<void()> job) override {
    const auto delay = std::chrono::milliseconds(40 - 8 * std::min<int>(4, started_++));
    spawn([job = std::move(job), delay] {
      std::this_thread::sleep_for(delay);
      job();
    });
  }
  std::size_t width() const override { return 5; }

 private:
  int started_ = 0;
};

// Both streams into one log, so the order between them shows.
class LogStream final : public StandardOutput {
 public:
  LogStream(std::vector<std::string>& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  void write(std::string_view text) override { log_.push_back(tag_ + std::string(text)); }

 private:
  std::vector<std::string>& log_;
  std::string tag_;
};

class OrderedWritesTest : public ::testing::Test {
 protected:
  // Writes the file and logs what became of it, as a disk's run does.
  void write(const std::string& name, OutputKind kind, const std::string& bytes) {
    writes_.write(folder_.file(name), kind, bytes, FileIdentity{},
                  [this, name](const std::string& refusal) {
                    if (refusal.empty()) {
                      out_.write(name + " written");
                    } else {
                      err_.write(name + ": " + refusal);
                    }
                  });
  }

  doubles::ScratchFolder folder_;
  std::unique_ptr<FileSystem> files_ = open_host_file_system();
  HostFileWriter writer_{*files_, FileIdentity{}};
  ReversingWork work_;
  OrderedWrites writes_{work_, *files_, writer_};
  std::vector<std::string> log_;
  LogStream real_out_{log_, "out: "};
  LogStream real_err_{log_, "err: "};
  StandardOutput& out_ = writes_.in_turn(real_out_);
  StandardOutput& err_ = writes_.in_turn(real_err_);
};

TEST_F(OrderedWritesTest, WhatTheRunSaysKeepsItsOrderHoweverTheFilesFinish) {
  err_.write("first");
  write("A.axl", OutputKind::listing, "a\r\n");
  err_.write("between");
  write("B.axl", OutputKind::listing, "bb\r\n");
  write("C.axl", OutputKind::listing, "ccc\r\n");
  out_.write("after");
  writes_.finish();
  EXPECT_EQ(log_,
            (std::vector<std::string>{"err: first", "out: A.axl written", "err: between",
                                      "out: B.axl written", "out: C.axl written", "out: after"}));
  EXPECT_EQ(folder_.read("A.axl"), "a\r\n");
  EXPECT_EQ(folder_.read("B.axl"), "bb\r\n");
  EXPECT_EQ(folder_.read("C.axl"), "ccc\r\n");
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"A.axl", "B.axl", "C.axl"}));
}

TEST_F(OrderedWritesTest, NothingIsToldBeforeTheFilesAskedForEarlierAre) {
  write("A.axl", OutputKind::listing, "a\r\n");
  err_.write("later");
  EXPECT_TRUE(log_.empty());
  writes_.finish();
  EXPECT_EQ(log_, (std::vector<std::string>{"out: A.axl written", "err: later"}));
}

TEST_F(OrderedWritesTest, ASecondFileOfOneNameMeetsTheFirstAsThisRunsOwn) {
  write("A.axl", OutputKind::listing, "first\r\n");
  write("A.axl", OutputKind::listing, "second\r\n");
  write("B.axl", OutputKind::listing, "b\r\n");
  writes_.finish();
  EXPECT_EQ(log_, (std::vector<std::string>{"out: A.axl written",
                                            "err: A.axl: this run wrote that file already; kept",
                                            "out: B.axl written"}));
  EXPECT_EQ(folder_.read("A.axl"), "first\r\n");
}

TEST_F(OrderedWritesTest, ATakenNameIsWrittenTheOtherWayWithItsChecks) {
  folder_.write("OLD.axl", "old listing\r\n");
  folder_.write("PROGRAM.axl", std::string("\x01\x08\x00\x00", 4));
  write("OLD.axl", OutputKind::listing, "new listing\r\n");
  write("PROGRAM.axl", OutputKind::listing, "listing\r\n");
  write("NO/SUCH/FOLDER.axl", OutputKind::listing, "x\r\n");
  writes_.finish();
  ASSERT_EQ(log_.size(), 3U);
  EXPECT_EQ(log_[0], "out: OLD.axl written");
  EXPECT_EQ(log_[1], "err: PROGRAM.axl: it holds a program image, not a listing; kept");
  EXPECT_EQ(log_[2], "err: NO/SUCH/FOLDER.axl: no such file or folder");
  EXPECT_EQ(folder_.read("OLD.axl"), "new listing\r\n");
  EXPECT_EQ(folder_.read("PROGRAM.axl"), std::string("\x01\x08\x00\x00", 4));
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{"OLD.axl", "PROGRAM.axl"}));
}

TEST_F(OrderedWritesTest, ManyFilesAheadAreAllMadeAndToldInOrder) {
  std::vector<std::string> expected;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "F" + std::to_string(i) + ".axl";
    write(name, OutputKind::listing, std::string(static_cast<std::size_t>(i), 'x'));
    expected.push_back("out: " + name + " written");
  }
  writes_.finish();
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(folder_.names().size(), 150U);
  EXPECT_EQ(folder_.read("F149.axl"), std::string(149, 'x'));
}

// Each job waits until the test lets it run; the test then waits until it has run.
class GatedWork final : public ThreadPerJob {
 public:
  ~GatedWork() override {
    {
      const std::lock_guard lock(mutex_);
      all_released_ = true;
    }
    changed_.notify_all();
    join_all();
  }
  void start(std::function<void()> job) override {
    const std::size_t index = started_++;
    spawn([this, index, job = std::move(job)] {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return all_released_ || released_.count(index) != 0; });
      }
      job();
      {
        const std::lock_guard lock(mutex_);
        finished_.insert(index);
      }
      changed_.notify_all();
    });
  }
  std::size_t width() const override { return 4; }
  // Lets the job started `index`th (from 0) run, and waits until it has.
  void run_job(std::size_t index) {
    std::unique_lock lock(mutex_);
    released_.insert(index);
    changed_.notify_all();
    changed_.wait(lock, [&] { return finished_.count(index) != 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::size_t> released_;
  std::set<std::size_t> finished_;
  bool all_released_ = false;
  std::size_t started_ = 0;
};

// A file made and told, another still being made: what the run says next waits behind
// the second, and comes out at once when nothing waits.
TEST(OrderedWritesTurns, WhatIsSaidAfterOneFileIsToldWaitsForTheFileStillPending) {
  doubles::ScratchFolder folder;
  const std::unique_ptr<FileSystem> files = open_host_file_system();
  HostFileWriter writer(*files, FileIdentity{});
  GatedWork work;
  OrderedWrites writes(work, *files, writer);
  std::vector<std::string> log;
  LogStream real_out(log, "out: ");
  LogStream real_err(log, "err: ");
  StandardOutput& out = writes.in_turn(real_out);
  StandardOutput& err = writes.in_turn(real_err);
  for (const std::string name : {"A.axl", "B.axl"}) {
    writes.write(folder.file(name), OutputKind::listing, name + "\r\n", FileIdentity{},
                 [&out, name](const std::string& refusal) {
                   out.write(name + (refusal.empty() ? " written" : ": " + refusal));
                 });
  }
  EXPECT_TRUE(log.empty());
  work.run_job(0);
  err.write("between");
  EXPECT_EQ(log, std::vector<std::string>{"out: A.axl written"});
  err.write("and more");
  EXPECT_EQ(log.size(), 1U);
  work.run_job(1);
  out.write("after");
  EXPECT_EQ(log, (std::vector<std::string>{"out: A.axl written", "out: B.axl written",
                                           "err: between", "err: and more", "out: after"}));
  writes.finish();
  EXPECT_EQ(log.size(), 5U);
  EXPECT_EQ(folder.read("B.axl"), "B.axl\r\n");
}

// Each job after a pause, counting how many are under way at once.
class CountingWork final : public ThreadPerJob {
 public:
  ~CountingWork() override { join_all(); }
  void start(std::function<void()> job) override {
    const int now = ++under_way_;
    most = std::max(most, now);
    spawn([this, job = std::move(job)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      job();
      --under_way_;
    });
  }
  std::size_t width() const override { return 100; }
  int most = 0;

 private:
  std::atomic<int> under_way_{0};
};

// However fast the run asks, at most 64 files (and 8 MB of them) wait to be made and told.
TEST(OrderedWritesBounds, FewFilesAndFewBytesWaitAtOnce) {
  struct Case {
    int files;
    std::size_t size;
    int most_waiting;
  };
  for (const Case bound : {Case{200, 10, 64}, Case{40, std::size_t{1} << 20, 8}}) {
    doubles::ScratchFolder folder;
    const std::unique_ptr<FileSystem> files = open_host_file_system();
    HostFileWriter writer(*files, FileIdentity{});
    CountingWork work;
    int told = 0;
    int waiting = 0;  // asked for and not yet told, counted where the run stands
    int most_waiting = 0;
    {
      OrderedWrites writes(work, *files, writer);
      for (int i = 0; i < bound.files; ++i) {
        ++waiting;
        writes.write(folder.file("F" + std::to_string(i)), OutputKind::file,
                     std::string(bound.size, 'x'), FileIdentity{}, [&](const std::string& refusal) {
                       told += refusal.empty() ? 1 : 0;
                       --waiting;
                     });
        most_waiting = std::max(most_waiting, waiting);
      }
    }
    EXPECT_EQ(told, bound.files);
    EXPECT_LE(most_waiting, bound.most_waiting) << bound.size;
    EXPECT_GE(work.most, 2) << bound.size;  // still several made at once
  }
}

}  // namespace
}  // namespace verdanix::disk
