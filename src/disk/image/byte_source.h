#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_reading.h"

namespace verdanix::disk {

/// The bytes of an image, read at any offset: the file itself, or bytes already in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  /// Fills `out` with `count` bytes at `offset`; false when they are not all there or the
  /// system refuses.
  virtual bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;
  /// Up to `limit` bytes from `offset` (fewer at the end); empty when the read fails.
  std::string read_up_to(std::uint64_t offset, std::size_t limit);
  /// All the bytes, where the source holds them in memory already (so a disk in an
  /// archive is read without copying it whole again); none for a file.
  virtual std::optional<std::string_view> in_memory() const { return std::nullopt; }
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;
  std::optional<std::string_view> in_memory() const override { return bytes_; }

 private:
  std::string_view bytes_;
};

/// Bytes it keeps itself: a member unpacked, or standard input.
class OwnedByteSource final : public ByteSource {
 public:
  explicit OwnedByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    return MemoryByteSource(bytes_).read(offset, out, count);
  }
  std::optional<std::string_view> in_memory() const override { return bytes_; }

 private:
  std::string bytes_;
};

/// An open file, read through the platform's positioned read: an image, or a scratch file
/// of unpacked bytes. With `closes_handle` the handle is its own, closed when it goes.
class FileByteSource final : public ByteSource {
 public:
  FileByteSource(FileReading& file_system, FileReading::Handle handle, std::uint64_t size,
                 bool closes_handle = false)
      : file_system_(file_system), handle_(handle), size_(size), closes_handle_(closes_handle) {}
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

 private:
  FileReading& file_system_;
  FileReading::Handle handle_;
  std::uint64_t size_;
  bool closes_handle_;
};

/// `length` bytes of another source from `offset`, read where they lie (a member stored in
/// an archive); the other source is kept as long as the window is.
class WindowByteSource final : public ByteSource {
 public:
  /// The window is cut to what the other source holds.
  WindowByteSource(std::shared_ptr<ByteSource> whole, std::uint64_t offset, std::uint64_t length);
  std::uint64_t size() const override { return length_; }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;
  std::optional<std::string_view> in_memory() const override;

 private:
  std::shared_ptr<ByteSource> whole_;
  std::uint64_t offset_;
  std::uint64_t length_;
};

}  // namespace verdanix::disk
