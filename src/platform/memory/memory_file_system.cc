#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace verdanix {
namespace {

constexpr FsStatus kMisuse = 51;
constexpr FsStatus kDenied = 75;
constexpr FsStatus kMissing = 76;

}  // namespace

std::string InMemoryFileSystem::normal(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part == ".." && !parts.empty()) {
      parts.pop_back();
    } else if (!part.empty() && part != "." && part != "..") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string joined;
  for (const std::string& part : parts) {
    joined += joined.empty() ? part : "/" + part;
  }
  return joined;
}

std::string InMemoryFileSystem::parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool InMemoryFileSystem::is_folder(const std::string& path) const {
  const auto entry = entries_.find(path);
  return entry != entries_.end() && !entry->second.file;
}

void InMemoryFileSystem::add_file(const std::string& path, std::string bytes, bool read_only) {
  const std::string name = normal(path);
  add_directory(parent_of(name));
  auto file = std::make_shared<Entry::File>(Entry::File{std::move(bytes), read_only, 0});
  file->number = next_number_++;
  entries_[name] = Entry{std::move(file)};
}

void InMemoryFileSystem::add_link(const std::string& existing, const std::string& path) {
  entries_[normal(path)] = entries_.at(normal(existing));
}

void InMemoryFileSystem::add_directory(const std::string& path) {
  for (std::string name = normal(path); !name.empty(); name = parent_of(name)) {
    entries_.emplace(name, Entry{});
  }
}

void InMemoryFileSystem::remove(const std::string& path) {
  const std::string name = normal(path);
  const std::string inside = name + "/";
  std::erase_if(entries_, [&](const auto& entry) {
    return !entry.first.empty() && (entry.first == name || name.empty() ||
                                    entry.first.compare(0, inside.size(), inside) == 0);
  });
}

std::vector<std::string> InMemoryFileSystem::files_under(const std::string& folder) const {
  const std::string name = normal(folder);
  const std::string inside = name.empty() ? "" : name + "/";
  std::vector<std::string> paths;
  for (const auto& [path, entry] : entries_) {
    if (entry.file && path.compare(0, inside.size(), inside) == 0) {
      paths.push_back(path.substr(inside.size()));
    }
  }
  return paths;
}

std::string InMemoryFileSystem::file_bytes(const std::string& path) const {
  const auto entry = entries_.find(normal(path));
  return entry != entries_.end() && entry->second.file ? entry->second.file->bytes : "";
}

std::optional<FsStatus> InMemoryFileSystem::refusal(Op /*op*/, const std::string& /*path*/,
                                                    std::size_t /*size*/,
                                                    std::size_t* /*accepted*/) {
  return std::nullopt;
}

InMemoryFileSystem::Open* InMemoryFileSystem::find(Handle handle) {
  const auto open = handles_.find(handle);
  return open == handles_.end() ? nullptr : &open->second;
}

InMemoryFileSystem::Handle InMemoryFileSystem::open(std::shared_ptr<Entry::File> file,
                                                    const std::string& path, bool writing) {
  handles_[next_handle_] = Open{std::move(file), path, writing, 0};
  return next_handle_++;
}

FsStatus InMemoryFileSystem::list_directory(const std::string& path,
                                            std::vector<std::string>& names) {
  if (const auto refused = refusal_of(Op::list_directory, path)) {
    return *refused;
  }
  const std::string folder = normal(path);
  if (!is_folder(folder)) {
    return outcome(kMissing);
  }
  names.clear();
  for (const auto& [name, entry] : entries_) {
    if (!name.empty() && parent_of(name) == folder) {
      names.push_back(folder.empty() ? name : name.substr(folder.size() + 1));
    }
  }
  std::reverse(names.begin(), names.end());  // callers must not rely on any order
  return kFsOk;
}

FsStatus InMemoryFileSystem::inspect(const std::string& path, EntryInfo& info) {
  if (const auto refused = refusal_of(Op::inspect, path)) {
    return *refused;
  }
  const std::string name = normal(path);
  if (!is_folder(parent_of(name))) {
    return outcome(kMissing);
  }
  info = EntryInfo{};
  if (const auto entry = entries_.find(name); entry != entries_.end()) {
    info.kind = entry->second.file ? EntryKind::regular : EntryKind::directory;
    info.read_only = entry->second.file && entry->second.file->read_only;
  }
  return kFsOk;
}

FsStatus InMemoryFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  if (const auto refused = refusal_of(Op::open_for_reading, path)) {
    return *refused;
  }
  const auto entry = entries_.find(normal(path));
  if (entry == entries_.end()) {
    return outcome(kMissing);
  }
  if (!entry->second.file) {
    return outcome(kDenied);
  }
  handle = open(entry->second.file, path, false);
  return kFsOk;
}

FsStatus InMemoryFileSystem::open_for_replacing(const std::string& path,
                                                const FileIdentity& protect, Handle& handle) {
  if (const auto refused = refusal_of(Op::open_for_replacing, path)) {
    return *refused;
  }
  const std::string name = normal(path);
  if (!exists(name)) {
    if (!is_folder(parent_of(name))) {
      return outcome(kMissing);
    }
    add_file(name, "");
  }
  const std::shared_ptr<Entry::File>& file = entries_[name].file;
  if (!file || file->read_only || FileIdentity{1, file->number} == protect) {
    return outcome(kDenied);
  }
  handle = open(file, path, true);
  return kFsOk;
}

FsStatus InMemoryFileSystem::cut_to_empty(Handle handle) {
  if (const auto refused = refusal_of(Op::cut_to_empty, path_of(handle))) {
    return *refused;
  }
  Open* open = find(handle);
  if (open == nullptr || !open->writing) {
    return outcome(kMisuse);
  }
  open->file->bytes.clear();
  return kFsOk;
}

FsStatus InMemoryFileSystem::read(Handle handle, std::uint8_t* buffer, std::size_t size,
                                  std::size_t& received) {
  std::size_t limit = size;
  const std::optional<FsStatus> refused = refusal(Op::read, path_of(handle), size, &limit);
  received = 0;
  Open* open = find(handle);
  if (open == nullptr || open->writing) {
    return refused ? *refused : outcome(kMisuse);
  }
  const std::string& bytes = open->file->bytes;
  received = std::min(limit, bytes.size() - std::min(open->position, bytes.size()));
  std::memcpy(buffer, bytes.data() + open->position, received);
  open->position += received;
  return refused.value_or(kFsOk);
}

FsStatus InMemoryFileSystem::write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                                   std::size_t& accepted) {
  std::size_t limit = size;
  const std::optional<FsStatus> refused = refusal(Op::write, path_of(handle), size, &limit);
  accepted = 0;
  Open* open = find(handle);
  if (open == nullptr || !open->writing) {
    return refused ? *refused : outcome(kMisuse);
  }
  accepted = limit;
  const std::string piece(reinterpret_cast<const char*>(bytes), accepted);
  std::string& content = open->file->bytes;
  content.resize(std::max(content.size(), open->position));
  content.replace(open->position, accepted, piece);
  open->position += accepted;
  took(piece);
  return refused.value_or(kFsOk);
}

FsStatus InMemoryFileSystem::close(Handle handle) {
  const std::optional<FsStatus> refused = refusal_of(Op::close, path_of(handle));
  // As on POSIX, the handle is released even when the close reports a refusal.
  const bool known = handles_.erase(handle) > 0;
  return refused ? *refused : known ? kFsOk : outcome(kMisuse);
}

FsStatus InMemoryFileSystem::identity(Handle handle, FileIdentity& identity) {
  if (const auto refused = refusal_of(Op::identity, path_of(handle))) {
    return *refused;
  }
  const Open* open = find(handle);
  if (open == nullptr) {
    return outcome(kMisuse);
  }
  identity = FileIdentity{1, open->file->number};
  return kFsOk;
}

FsStatus InMemoryFileSystem::inspect_name(const std::string& path, NameInfo& info) {
  info = NameInfo{};
  if (const auto refused = refusal_of(Op::inspect_name, path)) {
    return *refused;
  }
  const auto entry = entries_.find(normal(path));
  if (entry == entries_.end()) {
    return kFsOk;
  }
  const std::shared_ptr<Entry::File>& file = entry->second.file;
  info.kind = file ? NameKind::file : NameKind::directory;
  info.writable = file && !file->read_only;
  info.identity = file ? FileIdentity{1, file->number} : FileIdentity{};
  return kFsOk;
}

FsStatus InMemoryFileSystem::create_temporary(const std::string& directory, Handle& handle,
                                              std::string& path) {
  path = normal(directory + "/.tmp" + std::to_string(next_temporary_++));
  if (const auto refused = refusal_of(Op::create_temporary, path)) {
    return *refused;
  }
  if (!is_folder(normal(directory))) {
    return outcome(kMissing);
  }
  add_file(path, "");
  handle = open(entries_[path].file, path, true);
  return kFsOk;
}

FsStatus InMemoryFileSystem::flush(Handle handle) {
  if (const auto refused = refusal_of(Op::flush, path_of(handle))) {
    return *refused;
  }
  return find(handle) != nullptr ? kFsOk : outcome(kMisuse);
}

FsStatus InMemoryFileSystem::rename_temporary(const std::string& temporary,
                                              const std::string& path) {
  if (const auto refused = refusal_of(Op::rename_temporary, path)) {
    return *refused;
  }
  return move_entry(temporary, path);
}

FsStatus InMemoryFileSystem::move_entry(const std::string& temporary, const std::string& path) {
  const auto from = entries_.find(normal(temporary));
  if (from == entries_.end() || !from->second.file) {
    return outcome(kMissing);
  }
  if (is_folder(normal(path))) {
    return outcome(kDenied);
  }
  Entry moved = from->second;
  entries_.erase(from);
  entries_[normal(path)] = std::move(moved);
  return kFsOk;
}

FsStatus InMemoryFileSystem::rename_temporary_over(const std::string& temporary,
                                                   const std::string& path,
                                                   const FileIdentity& expected) {
  if (const auto refused = refusal_of(Op::rename_temporary_over, path)) {
    return *refused;
  }
  const auto there = entries_.find(normal(path));
  if (there == entries_.end() || !there->second.file ||
      FileIdentity{1, there->second.file->number} != expected) {
    return outcome(kFsNameMoved);
  }
  return move_entry(temporary, path);
}

FsStatus InMemoryFileSystem::facts(Handle handle, FileFacts& facts) {
  facts = FileFacts{};
  if (const FsStatus known = identity(handle, facts.identity); known != kFsOk) {
    return known;
  }
  const std::shared_ptr<Entry::File>& file = find(handle)->file;
  facts.names = static_cast<std::uint64_t>(
      std::count_if(entries_.begin(), entries_.end(),
                    [&](const auto& entry) { return entry.second.file == file; }));
  return kFsOk;
}

FsStatus InMemoryFileSystem::give_facts_of(Handle file, Handle model) {
  if (const auto refused = refusal_of(Op::give_facts_of, path_of(file))) {
    return *refused;
  }
  return find(file) != nullptr && find(model) != nullptr ? kFsOk : outcome(kMisuse);
}

FsStatus InMemoryFileSystem::overwrite(Handle handle, std::string_view bytes,
                                       std::string_view before, bool& restored) {
  restored = true;
  Open* open = find(handle);
  if (const auto refused = refusal_of(Op::overwrite, path_of(handle))) {
    if (open != nullptr) {
      open->file->bytes = before;
    }
    return *refused;
  }
  if (open == nullptr || !open->writing) {
    return outcome(kMisuse);
  }
  open->file->bytes = bytes;
  took(bytes);
  return kFsOk;
}

FsStatus InMemoryFileSystem::remove_temporary(const std::string& temporary) {
  if (const auto refused = refusal_of(Op::remove_temporary, temporary)) {
    return *refused;
  }
  return entries_.erase(normal(temporary)) > 0 ? kFsOk : outcome(kMissing);
}

FsStatus InMemoryFileSystem::make_directory(const std::string& path) {
  if (const auto refused = refusal_of(Op::make_directory, path)) {
    return *refused;
  }
  const std::string name = normal(path);
  if (exists(name)) {
    return is_folder(name) ? kFsOk : outcome(kDenied);
  }
  if (!is_folder(parent_of(name))) {
    return outcome(kMissing);
  }
  entries_.emplace(name, Entry{});
  return kFsOk;
}

FsStatus InMemoryFileSystem::read_at(Handle handle, std::uint64_t offset, std::uint8_t* buffer,
                                     std::size_t size, std::size_t& received) {
  std::size_t limit = size;
  const std::optional<FsStatus> refused = refusal(Op::read_at, path_of(handle), size, &limit);
  received = 0;
  const Open* open = find(handle);
  if (open == nullptr) {
    return refused ? *refused : outcome(kMisuse);
  }
  const std::string& bytes = open->file->bytes;
  if (offset < bytes.size()) {
    received = std::min<std::size_t>(limit, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, received);
  }
  return refused.value_or(kFsOk);
}

FsStatus InMemoryFileSystem::size(Handle handle, std::uint64_t& bytes) {
  bytes = 0;
  const Open* open = find(handle);
  if (open == nullptr) {
    return kMisuse;
  }
  bytes = open->file->bytes.size();
  return kFsOk;
}

FsStatus InMemoryFileSystem::open_scratch(Handle& handle) {
  if (const auto refused = refusal_of(Op::open_scratch, std::string(kScratchPath))) {
    return *refused;
  }
  handle = open(std::make_shared<Entry::File>(), std::string(kScratchPath), true);
  return kFsOk;
}

std::size_t InMemoryFileSystem::scratch_count() const {
  return static_cast<std::size_t>(
      std::count_if(handles_.begin(), handles_.end(),
                    [](const auto& open) { return open.second.path == kScratchPath; }));
}

}  // namespace verdanix
