#include "doubles/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace verdanix::doubles {
namespace {

constexpr FsStatus kMissing = 76;
constexpr FsStatus kDenied = 75;
constexpr FsStatus kMisuse = 51;
constexpr int kMaxLinkDepth = 8;

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
  entries_[""] = make_node(Kind::directory);
}

std::vector<std::string> MemoryFileSystem::components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  return parts;
}

std::string MemoryFileSystem::normal(const std::string& path) {
  std::string joined;
  for (const std::string& part : components(path)) {
    joined += joined.empty() ? part : "/" + part;
  }
  return joined;
}

MemoryFileSystem::NodePtr MemoryFileSystem::make_node(Kind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = next_inode_++;
  return node;
}

void MemoryFileSystem::make_parents(const std::string& path) {
  std::string prefix;
  std::vector<std::string> parts = components(path);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    prefix += prefix.empty() ? parts[i] : "/" + parts[i];
    if (!entries_.count(prefix)) {
      entries_[prefix] = make_node(Kind::directory);
    }
  }
}

void MemoryFileSystem::add_file(const std::string& path, std::string bytes, bool read_only) {
  make_parents(path);
  NodePtr node = make_node(Kind::regular);
  node->bytes = std::move(bytes);
  node->read_only = read_only;
  entries_[normal(path)] = node;
}

void MemoryFileSystem::add_directory(const std::string& path) {
  make_parents(path);
  if (!entries_.count(normal(path))) {
    entries_[normal(path)] = make_node(Kind::directory);
  }
}

void MemoryFileSystem::add_other(const std::string& path) {
  make_parents(path);
  entries_[normal(path)] = make_node(Kind::other);
}

void MemoryFileSystem::add_hard_link(const std::string& existing, const std::string& path) {
  make_parents(path);
  entries_[normal(path)] = entries_.at(normal(existing));
}

void MemoryFileSystem::add_symlink(const std::string& path, const std::string& target) {
  make_parents(path);
  NodePtr node = make_node(Kind::symlink);
  node->target = target;
  entries_[normal(path)] = node;
}

void MemoryFileSystem::remove(const std::string& path) {
  entries_.erase(normal(path));
}

void MemoryFileSystem::add_fault(Fault fault) {
  faults_.push_back(std::move(fault));
}

void MemoryFileSystem::before_call(Op op, int nth, std::function<void()> action) {
  actions_[{op, nth}] = std::move(action);
}

FsStatus MemoryFileSystem::resolve(const std::string& path, int depth, std::string& real) const {
  std::vector<std::string> parts = components(path);
  std::string current;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string next = current.empty() ? parts[i] : current + "/" + parts[i];
    auto entry = entries_.find(next);
    if (entry != entries_.end() && entry->second->kind == Kind::symlink) {
      if (depth >= kMaxLinkDepth) {
        return kMissing;
      }
      const std::string& target = entry->second->target;
      FsStatus status =
          resolve(target.starts_with('/') ? target : current + "/" + target, depth + 1, next);
      if (status != kFsOk) {
        return status;
      }
      entry = entries_.find(next);
    }
    if (entry == entries_.end()) {
      real = next;
      return last ? kFsOk : kMissing;
    }
    if (!last && entry->second->kind != Kind::directory) {
      return kMissing;
    }
    current = next;
  }
  real = current;
  return kFsOk;
}

FsStatus MemoryFileSystem::follow(const std::string& path, NodePtr& node) const {
  std::string real;
  node = nullptr;
  FsStatus status = resolve(path, 0, real);
  if (status != kFsOk) {
    return status;
  }
  auto entry = entries_.find(real);
  if (entry != entries_.end()) {
    node = entry->second;
  }
  return kFsOk;
}

bool MemoryFileSystem::exists(const std::string& path) const {
  NodePtr node;
  return follow(path, node) == kFsOk && node != nullptr;
}

std::string MemoryFileSystem::file_bytes(const std::string& path) const {
  NodePtr node;
  if (follow(path, node) != kFsOk || !node || node->kind != Kind::regular) {
    return {};
  }
  return node->bytes;
}

std::vector<MemoryFileSystem::Call> MemoryFileSystem::calls_of(Op op) const {
  std::vector<Call> found;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
               [op](const Call& call) { return call.op == op; });
  return found;
}

bool MemoryFileSystem::faulted(Call call, FsStatus& status, std::size_t& accepted) {
  const int nth = ++counts_[call.op];
  if (auto action = actions_.find({call.op, nth}); action != actions_.end()) {
    action->second();
  }
  calls_.push_back(call);
  for (const Fault& fault : faults_) {
    if (fault.op == call.op && (fault.nth == 0 || fault.nth == nth) &&
        (fault.path.empty() || normal(fault.path) == normal(call.path))) {
      status = fault.status;
      accepted = fault.accepted;
      calls_.back().status = status;
      return true;
    }
  }
  return false;
}

FsStatus MemoryFileSystem::done(FsStatus status) {
  calls_.back().status = status;
  return status;
}

const MemoryFileSystem::OpenHandle* MemoryFileSystem::find(Handle handle) const {
  auto open = handles_.find(handle);
  return open == handles_.end() ? nullptr : &open->second;
}

std::string MemoryFileSystem::path_of(Handle handle) const {
  const OpenHandle* open = find(handle);
  return open ? open->path : std::string();
}

FsStatus MemoryFileSystem::list_directory(const std::string& path,
                                          std::vector<std::string>& names) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  if (faulted({.op = Op::list_directory, .path = path}, status, ignored)) {
    return status;
  }
  std::string real;
  status = resolve(path, 0, real);
  if (status != kFsOk) {
    return done(status);
  }
  auto directory = entries_.find(real);
  if (directory == entries_.end() || directory->second->kind != Kind::directory) {
    return done(kMissing);
  }
  names.clear();
  const std::string prefix = real.empty() ? "" : real + "/";
  for (const auto& [key, node] : entries_) {
    if (!key.empty() && key.starts_with(prefix) &&
        key.find('/', prefix.size()) == std::string::npos) {
      names.push_back(key.substr(prefix.size()));
    }
  }
  std::reverse(names.begin(), names.end());  // callers must not rely on any order
  return kFsOk;
}

FsStatus MemoryFileSystem::inspect(const std::string& path, EntryInfo& info) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  if (faulted({.op = Op::inspect, .path = path}, status, ignored)) {
    return status;
  }
  NodePtr node;
  status = follow(path, node);
  if (status != kFsOk) {
    return done(status);
  }
  info = EntryInfo{};
  if (node) {
    info.kind = node->kind == Kind::regular     ? EntryKind::regular
                : node->kind == Kind::directory ? EntryKind::directory
                                                : EntryKind::other;
    info.read_only = node->read_only;
  }
  return kFsOk;
}

MemoryFileSystem::Handle MemoryFileSystem::open_handle(NodePtr node, const std::string& path,
                                                       Access access) {
  const Handle handle = next_handle_++;
  handles_[handle] = OpenHandle{std::move(node), path, access, 0};
  calls_.back().handle = handle;
  return handle;
}

FsStatus MemoryFileSystem::open_for_reading(const std::string& path, Handle& handle) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  if (faulted({.op = Op::open_for_reading, .path = path}, status, ignored)) {
    return status;
  }
  NodePtr node;
  status = follow(path, node);
  if (status != kFsOk) {
    return done(status);
  }
  if (!node) {
    return done(kMissing);
  }
  if (node->kind != Kind::regular) {
    return done(kDenied);
  }
  handle = open_handle(node, path, Access::read_only);
  return kFsOk;
}

FsStatus MemoryFileSystem::create_listing(const std::string& path, NodePtr& node) {
  auto named = entries_.find(normal(path));
  if (named != entries_.end() && named->second->kind == Kind::symlink) {
    return kDenied;  // never created through a link
  }
  std::string real;
  const FsStatus status = resolve(path, 0, real);
  if (status != kFsOk) {
    return status;
  }
  node = entries_.emplace(real, make_node(Kind::regular)).first->second;
  return kFsOk;
}

FsStatus MemoryFileSystem::open_for_replacing(const std::string& path, const FileIdentity& protect,
                                              Handle& handle) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  if (faulted({.op = Op::open_for_replacing, .path = path, .access = Access::write_only}, status,
              ignored)) {
    return status;
  }
  NodePtr node;
  status = follow(path, node);
  if (status == kFsOk && !node) {
    status = create_listing(path, node);
  } else if (status == kFsOk && (node->kind != Kind::regular || node->read_only ||
                                 FileIdentity{1, node->inode} == protect)) {
    status = kDenied;
  }
  if (status != kFsOk) {
    return done(status);
  }
  handle = open_handle(node, path, Access::write_only);
  return kFsOk;
}

FsStatus MemoryFileSystem::cut_to_empty(Handle handle) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  if (faulted({.op = Op::cut_to_empty, .path = path_of(handle), .handle = handle}, status,
              ignored)) {
    return status;
  }
  auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.access != Access::write_only) {
    return done(kMisuse);
  }
  open->second.node->bytes.clear();
  return kFsOk;
}

FsStatus MemoryFileSystem::read(Handle handle, std::uint8_t* buffer, std::size_t size,
                                std::size_t& received) {
  FsStatus status = kFsOk;
  std::size_t limit = size;
  received = 0;
  const bool fault = faulted(
      {.op = Op::read, .path = path_of(handle), .handle = handle, .size = size}, status, limit);
  auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.access == Access::write_only) {
    return fault ? status : done(kMisuse);
  }
  OpenHandle& file = open->second;
  const std::string& bytes = file.node->bytes;
  const std::size_t left = bytes.size() > file.position ? bytes.size() - file.position : 0;
  received = std::min({size, limit, left});
  if (received > 0) {
    std::memcpy(buffer, bytes.data() + file.position, received);
  }
  file.position += received;
  return fault ? status : kFsOk;
}

FsStatus MemoryFileSystem::write(Handle handle, const std::uint8_t* bytes, std::size_t size,
                                 std::size_t& accepted) {
  FsStatus status = kFsOk;
  std::size_t limit = size;
  accepted = 0;
  const bool fault = faulted(
      {.op = Op::write, .path = path_of(handle), .handle = handle, .size = size}, status, limit);
  auto open = handles_.find(handle);
  if (open == handles_.end() || open->second.access == Access::read_only) {
    return fault ? status : done(kMisuse);
  }
  OpenHandle& file = open->second;
  accepted = std::min(size, limit);
  const std::string piece(reinterpret_cast<const char*>(bytes), accepted);
  std::string& content = file.node->bytes;
  if (content.size() < file.position) {
    content.resize(file.position);
  }
  content.replace(file.position, std::min(accepted, content.size() - file.position), piece);
  file.position += accepted;
  writes_.push_back(piece);
  return fault ? status : kFsOk;
}

FsStatus MemoryFileSystem::close(Handle handle) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  const bool fault =
      faulted({.op = Op::close, .path = path_of(handle), .handle = handle}, status, ignored);
  // As on POSIX, the handle is released even when the close reports a refusal.
  const bool known = handles_.erase(handle) > 0;
  if (fault) {
    return status;
  }
  return known ? kFsOk : done(kMisuse);
}

FsStatus MemoryFileSystem::identity(Handle handle, FileIdentity& identity) {
  FsStatus status = kFsOk;
  std::size_t ignored = 0;
  if (faulted({.op = Op::identity, .path = path_of(handle), .handle = handle}, status, ignored)) {
    return status;
  }
  const OpenHandle* open = find(handle);
  if (!open) {
    return done(kMisuse);
  }
  identity = FileIdentity{1, open->node->inode};
  return kFsOk;
}

}  // namespace verdanix::doubles
