// One tree of directories and files for tests to run on either host file system: the
// real Linux one (in a fresh temporary directory) or the in-memory fake, so a table of
// path cases proves the same answers on both.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/file_system.hpp"
#include "support/platform/memory_file_system.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::testing {

enum class HostKind { kLinux, kMemory };

class TestHost {
 public:
  explicit TestHost(HostKind kind);

  HostKind kind() const { return kind_; }
  platform::FileSystem& file_system();
  // The host directory the tree lives under (no trailing slash).
  const std::string& root() const { return root_; }
  std::string HostPathOf(const std::string& relative) const { return root_ + "/" + relative; }

  void AddDirectory(const std::string& relative);
  void AddFile(const std::string& relative, const std::string& bytes);
  bool Exists(const std::string& relative) const;
  std::string Contents(const std::string& relative) const;
  // A file that may not be written, or a directory whose entries may not be added or
  // removed (mode 0444 / 0555 on Linux, the read-only flag in memory).
  void MakeReadOnly(const std::string& relative);
  // A file that may be neither read nor written (mode 0000; EACCES in memory).
  void MakeUnreadable(const std::string& relative);

  // Runs `body` where file permissions bind: directly, or for the Linux host under root
  // in a child process as the user nobody (the tree handed to nobody first). Answers
  // what `body` answers, which must lie in 0..255.
  // False when an ordinary user cannot reach the test tree at all (a machine whose
  // directories above it are closed to others, as in some build chroots): tests that
  // need permissions to bind must then be skipped.
  bool OrdinaryUserCanReachTree();
  int RunAsOrdinaryUser(const std::function<int()>& body);

 private:
  HostKind kind_;
  std::optional<TempDirectory> temp_;
  std::unique_ptr<platform::FileSystem> linux_;
  MemoryFileSystem memory_;
  std::string root_;
};

std::string HostKindName(const ::testing::TestParamInfo<HostKind>& info);

}  // namespace hgp::testing
