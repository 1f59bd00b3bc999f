#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "disk/archive/file_archive.h"
#include "disk/image/byte_source.h"
#include "disk/image/unpacked_bytes.h"

namespace verdanix::disk {

/// An archive opened, and what kind it is; a null `archive` when it could not be.
struct OpenedArchive {
  std::shared_ptr<FileArchive> archive;
  ArchiveKind kind = ArchiveKind::zip;
};

/// Whether the bytes hold an archive of one of the kinds: by its signature, as a
/// self-extracting NuFX file, or as a gzip file of one.
bool holds_archive(ByteSource& source);

/// Asked once a gzip file is unpacked, with the bytes it unpacked to: false (the reason in
/// `why`) stops the archive being opened.
using UnpackAllowance = std::function<bool(std::uint64_t bytes, std::string& why)>;

/// The archive the bytes hold, each kind recognised by its own format (a gzip file
/// unpacked first, within `room`'s limit and scratch files); bytes no other kind claims are
/// read as zip. A null archive, with the reason in `why`, when it cannot be read.
OpenedArchive open_archive(std::shared_ptr<ByteSource> source, const UnpackRoom& room,
                           std::string& why, const UnpackAllowance& allow_unpacked = {});

}  // namespace verdanix::disk
