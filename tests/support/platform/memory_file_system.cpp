// The in-memory host file system. Paths are normalised lexically (repeated and trailing
// slashes, "." and ".."), so the door's own path handling is what the tests exercise.
#include "support/platform/memory_file_system.hpp"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>

namespace hgp::testing {

using platform::EntryInfo;
using platform::EntryKind;
using platform::FileHandle;
using platform::WriteMode;

namespace {

// Splits the path at its slashes and joins the parts it keeps, so "/a//b/./../c/" becomes "/a/c".
// A ".." at the root is dropped, and an empty path gives "/". Every key of nodes_ has this form,
// which is why lookups can compare plain strings.
std::string Normalise(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

// Needs a normalised path: "/a/b" gives "/a", and "/a" gives "/" because its only slash is at 0.
// The root is its own parent, so code that climbs must stop there itself.
std::string ParentOf(const std::string& normal) {
  size_t slash = normal.rfind('/');
  return slash == 0 ? "/" : normal.substr(0, slash);
}

std::string NameOf(const std::string& normal) {
  return normal.substr(normal.rfind('/') + 1);
}

// Holds the node rather than its name, so it still reaches the file after a rename or removal,
// while injected errors go on being looked up under the path it was opened by. Free space is a
// reference into the file system, so all handles draw on one budget and the file system must
// outlive them.
class MemoryFileHandle : public FileHandle {
 public:
  MemoryFileHandle(std::shared_ptr<MemoryFileSystem::Node> node,
                   std::function<int(FileOperation)> injected, std::optional<uint64_t>& free_space)
      : node_(std::move(node)), injected_(std::move(injected)), free_space_(free_space) {}

  int Write(std::string_view bytes) override {
    if (!node_) return EBADF;
    if (int error = injected_(FileOperation::kWrite); error != 0) return error;
    // With 3 bytes free, writing "hello" appends "hel", leaves 0 free and answers ENOSPC. When no
    // free space was set, nothing is counted.
    if (free_space_ && *free_space_ < bytes.size()) {
      node_->bytes.append(bytes.substr(0, static_cast<size_t>(*free_space_)));
      *free_space_ = 0;
      return ENOSPC;
    }
    if (free_space_) *free_space_ -= bytes.size();
    node_->bytes.append(bytes);
    return 0;
  }
  int Truncate(uint64_t length) override {
    if (!node_) return EBADF;
    if (int error = injected_(FileOperation::kTruncate); error != 0) return error;
    // Only shortens: a length at or past the end changes nothing and answers 0. Cutting 10 bytes
    // back to 4 returns 6 to the free space.
    if (length < node_->bytes.size()) {
      if (free_space_) *free_space_ += node_->bytes.size() - length;
      node_->bytes.resize(static_cast<size_t>(length));
    }
    return 0;
  }
  int Size(uint64_t& size) override {
    if (!node_) return EBADF;
    size = node_->bytes.size();
    return 0;
  }
  int Sync() override {
    if (!node_) return EBADF;
    return injected_(FileOperation::kSync);
  }
  int LockExclusive(std::chrono::milliseconds) override {
    if (!node_) return EBADF;
    return injected_(FileOperation::kLock);  // one process: the lock is always granted
  }
  int Close() override {
    if (!node_) return 0;
    // The handle counts as closed even when an injected error is answered. After this the other
    // operations give EBADF, and a second Close gives 0 without being counted.
    node_.reset();
    return injected_(FileOperation::kClose);
  }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::function<int(FileOperation)> injected_;
  std::optional<uint64_t>& free_space_;
};

}  // namespace

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::NewNode(EntryKind kind,
                                                                  const std::string& bytes) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->bytes = bytes;
  node->serial = next_serial_++;
  return node;
}

MemoryFileSystem::MemoryFileSystem() {
  // The root must exist from the start, since every path check climbs until it reaches it.
  nodes_["/"] = NewNode(EntryKind::kDirectory, "");
}

void MemoryFileSystem::AddDirectory(const std::string& path) {
  const std::string normal = Normalise(path);
  // Parents are made first, by recursion that ends at the root, so new ancestors get lower serials
  // than what they hold.
  if (normal != "/") AddDirectory(ParentOf(normal));
  auto& node = nodes_[normal];
  // The lookup above inserts a null pointer for an unknown path, which marks it as new here. A
  // directory already there keeps its serial and its read-only flag.
  if (!node) node = NewNode(EntryKind::kDirectory, "");
  if (node->kind != EntryKind::kDirectory) throw std::logic_error(normal + " is a file");
}

void MemoryFileSystem::AddFile(const std::string& path, const std::string& bytes) {
  const std::string normal = Normalise(path);
  AddDirectory(ParentOf(normal));
  // A new node replaces one already under this name: handles opened earlier keep the old bytes,
  // and the new serial lists the file after its older neighbours. Files set up this way do not use
  // up free space.
  nodes_[normal] = NewNode(EntryKind::kFile, bytes);
}

void MemoryFileSystem::AddOther(const std::string& path) {
  const std::string normal = Normalise(path);
  AddDirectory(ParentOf(normal));
  nodes_[normal] = NewNode(EntryKind::kOther, "");
}

void MemoryFileSystem::SetModified(const std::string& path,
                                   std::chrono::system_clock::time_point when) {
  // The time belongs to the node, so each hard-linked name shows it. A path that is not there
  // makes at() throw std::out_of_range.
  nodes_.at(Normalise(path))->modified = when;
}

void MemoryFileSystem::SetReadOnly(const std::string& path, bool read_only) {
  nodes_.at(Normalise(path))->read_only = read_only;
}

void MemoryFileSystem::InjectError(const std::string& path, FileOperation operation, int error) {
  injected_[{Normalise(path), operation}] = error;
}

bool MemoryFileSystem::Exists(const std::string& path) const {
  return nodes_.count(Normalise(path)) != 0;
}

EntryKind MemoryFileSystem::KindOf(const std::string& path) const {
  auto found = nodes_.find(Normalise(path));
  return found == nodes_.end() ? EntryKind::kNone : found->second->kind;
}

std::string MemoryFileSystem::Contents(const std::string& path) const {
  const auto& node = nodes_.at(Normalise(path));
  if (node->kind != EntryKind::kFile) throw std::out_of_range(path + " is not a file");
  return node->bytes;
}

std::vector<std::string> MemoryFileSystem::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : nodes_) paths.push_back(path);
  return paths;
}

// Counts the request before looking for an error, so calls that fail are counted too. A call built
// on another counts under that one's operation: VisitDirectory as kListDirectory, ReadEntry as
// kReadFile, and CreateTemporary as kOpen besides its own.
int MemoryFileSystem::Injected(const std::string& path, FileOperation operation) const {
  ++asked_[operation];
  auto found = injected_.find({Normalise(path), operation});
  return found == injected_.end() ? 0 : found->second;
}

int MemoryFileSystem::ParentError(const std::string& normal) const {
  if (normal == "/") return 0;
  int error = 0;
  auto parent = Find(ParentOf(normal), error);
  if (!parent) return error;
  return parent->kind == EntryKind::kDirectory ? 0 : ENOTDIR;
}

// Find and ParentError call each other up to the root, so the directory nearest the root that
// fails decides the error. For "/a/b/c", a missing "/a" gives ENOENT, and an "/a" that is a file
// gives ENOTDIR, whatever lies below.
std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::Find(const std::string& path,
                                                               int& error) const {
  const std::string normal = Normalise(path);
  if (normal != "/") {
    if (int parent_error = ParentError(normal); parent_error != 0) {
      error = parent_error;
      return nullptr;
    }
  }
  auto found = nodes_.find(normal);
  if (found == nodes_.end()) {
    error = ENOENT;
    return nullptr;
  }
  error = 0;
  return found->second;
}

int MemoryFileSystem::Stat(const std::string& path, EntryInfo& info) {
  info = EntryInfo{};
  if (int error = Injected(path, FileOperation::kStat); error != 0) return error;
  int error = 0;
  auto node = Find(path, error);
  if (!node) return error;
  info.kind = node->kind;
  info.size = node->bytes.size();
  info.device = 1;
  // Hard links share a node and so an inode number, which with the constant device shows them to
  // be one file. Adding 1 gives the root, whose serial is 0, inode 1.
  info.inode = node->serial + 1;
  info.modified = node->modified;
  return 0;
}

int MemoryFileSystem::ListDirectory(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  if (int error = Injected(path, FileOperation::kListDirectory); error != 0) return error;
  int error = 0;
  auto node = Find(path, error);
  if (!node) return error;
  if (node->kind != EntryKind::kDirectory) return ENOTDIR;
  const std::string normal = Normalise(path);
  std::vector<std::pair<uint64_t, std::string>> entries;
  for (const auto& [entry, child] : nodes_) {
    // The root has to be left out by name, because ParentOf("/") is "/" and it would list itself.
    if (entry != "/" && entry != normal && ParentOf(entry) == normal) {
      entries.emplace_back(child->serial, NameOf(entry));
    }
  }
  // The map yields names in byte order; sorting by serial brings back creation order. Two hard
  // links in one directory have equal serials and fall back to their names.
  std::sort(entries.begin(), entries.end());
  for (auto& [serial, name] : entries) names.push_back(std::move(name));
  return 0;
}

int MemoryFileSystem::VisitDirectory(
    const std::string& path, const std::function<void(std::string_view, EntryKind)>& visit) {
  std::vector<std::string> names;
  if (int error = ListDirectory(path, names); error != 0) return error;
  const std::string normal = Normalise(path);
  // Works from names gathered beforehand, so `visit` may add entries without disturbing the loop;
  // they are not visited this time.
  for (const std::string& name : names) {
    visit(name, nodes_.at(Normalise(normal + "/" + name))->kind);
  }
  return 0;
}

int MemoryFileSystem::ReadFile(const std::string& path, std::string& contents, size_t limit) {
  contents.clear();
  if (int error = Injected(path, FileOperation::kReadFile); error != 0) return error;
  int error = 0;
  auto node = Find(path, error);
  if (!node) return error;
  if (node->kind == EntryKind::kDirectory) return EISDIR;
  if (node->kind == EntryKind::kOther) return platform::kNotRegularFile;
  // A file longer than `limit` is cut to its first `limit` bytes and still answers 0.
  contents = node->bytes.substr(0, limit);
  return 0;
}

int MemoryFileSystem::ReadEntry(const std::string& path, std::string& contents, size_t limit) {
  return ReadFile(path, contents, limit);
}

int MemoryFileSystem::Open(const std::string& path, WriteMode mode,
                           std::unique_ptr<FileHandle>& handle) {
  handle.reset();
  if (int error = Injected(path, FileOperation::kOpen); error != 0) return error;
  const std::string normal = Normalise(path);
  int error = 0;
  auto node = Find(normal, error);
  if (node) {
    // Comes before the kind and read-only checks, so kCreateNew answers EEXIST for anything
    // already there, a directory included.
    if (mode == WriteMode::kCreateNew) return EEXIST;
    if (node->kind == EntryKind::kDirectory) return EISDIR;
    if (node->read_only) return EACCES;
    if (mode == WriteMode::kTruncate) {
      // The old bytes are given back before they are cleared, while their size is still known.
      if (free_space_) *free_space_ += node->bytes.size();
      node->bytes.clear();
    }
  } else {
    if (error != ENOENT) return error;
    // ENOENT may mean that the file is missing or that a directory above it is. Only the first
    // lets Open go on, and it then creates the file in whatever mode was asked for.
    if (int parent_error = ParentError(normal); parent_error != 0) return parent_error;
    if (nodes_.at(ParentOf(normal))->read_only) return EACCES;
    node = NewNode(EntryKind::kFile, "");
    nodes_[normal] = node;
  }
  handle = std::make_unique<MemoryFileHandle>(
      node, [this, normal](FileOperation operation) { return Injected(normal, operation); },
      free_space_);
  return 0;
}

int MemoryFileSystem::CreateTemporary(const std::string& directory, std::string& path,
                                      std::unique_ptr<FileHandle>& handle) {
  handle.reset();
  if (int error = Injected(directory, FileOperation::kCreateTemporary); error != 0) return error;
  const std::string normal = Normalise(directory);
  int error = 0;
  auto parent = Find(normal, error);
  if (!parent) return error;
  if (parent->kind != EntryKind::kDirectory) return ENOTDIR;
  do {
    // The counter is shared with RenameAside and never goes back, so a name is not handed out
    // twice; numbers a test has already used as file names are skipped.
    path = (normal == "/" ? "" : normal) + "/.tmp-" + std::to_string(++temporaries_made_);
  } while (nodes_.count(path) != 0);
  // Open makes the remaining checks, so a read-only directory answers EACCES here, with `path`
  // already set.
  return Open(path, WriteMode::kCreateNew, handle);
}

int MemoryFileSystem::Link(const std::string& existing, const std::string& new_path) {
  if (int error = Injected(new_path, FileOperation::kLink); error != 0) return error;
  int error = 0;
  auto node = Find(existing, error);
  if (!node) return error;
  if (node->kind == EntryKind::kDirectory) return EPERM;
  const std::string normal = Normalise(new_path);
  // An existing new name is never replaced. After a link, bytes, time and read-only flag are
  // shared, so a write through one name shows under the other.
  if (nodes_.count(normal) != 0) return EEXIST;
  if (int parent_error = ParentError(normal); parent_error != 0) return parent_error;
  if (nodes_.at(ParentOf(normal))->read_only) return EACCES;
  nodes_[normal] = node;  // one file, two names, as a hard link is
  return 0;
}

int MemoryFileSystem::Remove(const std::string& path) {
  if (int error = Injected(path, FileOperation::kRemove); error != 0) return error;
  const std::string normal = Normalise(path);
  int error = 0;
  auto node = Find(normal, error);
  if (!node) return error;
  if (node->kind == EntryKind::kDirectory) return EISDIR;
  // The directory's flag decides, not the file's own: a read-only file can be removed from a
  // writable directory, as on Linux.
  if (nodes_.at(ParentOf(normal))->read_only) return EACCES;
  nodes_.erase(normal);  // an open handle keeps writing into the removed file, as on Linux
  return 0;
}

int MemoryFileSystem::RenameAside(const std::string& path, std::string& private_path) {
  if (int error = Injected(path, FileOperation::kRenameAside); error != 0) return error;
  const std::string normal = Normalise(path);
  int error = 0;
  auto node = Find(normal, error);
  if (!node) return error;
  if (node->kind == EntryKind::kDirectory) return EISDIR;  // its entries would stay behind
  const std::string directory = ParentOf(normal);
  if (nodes_.at(directory)->read_only) return EACCES;
  do {
    private_path =
        (directory == "/" ? "" : directory) + "/.tmp-" + std::to_string(++temporaries_made_);
  } while (nodes_.count(private_path) != 0);
  nodes_.erase(normal);
  // The same node goes under the new name, so bytes, serial and open handles carry over. It stays
  // in its directory, so the parent checks already made cover the new name too.
  nodes_[private_path] = node;
  return 0;
}

int MemoryFileSystem::MakeDirectory(const std::string& path) {
  if (int error = Injected(path, FileOperation::kMakeDirectory); error != 0) return error;
  const std::string normal = Normalise(path);
  // Anything under this name, file or directory, gives EEXIST. Unlike AddDirectory, a missing
  // parent is an error and is not created.
  if (nodes_.count(normal) != 0) return EEXIST;
  if (int parent_error = ParentError(normal); parent_error != 0) return parent_error;
  if (nodes_.at(ParentOf(normal))->read_only) return EACCES;
  nodes_[normal] = NewNode(EntryKind::kDirectory, "");
  return 0;
}

int MemoryFileSystem::CheckDirectory(const std::string& path) {
  if (int error = Injected(path, FileOperation::kCheckDirectory); error != 0) return error;
  int error = 0;
  auto node = Find(path, error);
  if (!node) return error;
  return node->kind == EntryKind::kDirectory ? 0 : ENOTDIR;
}

}  // namespace hgp::testing
