// A fresh directory under the system's temporary directory, removed with all it holds
// when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace hgp::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes `bytes` to the file at `relative` (its directories made), exactly as given.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// The bytes of a file, exactly as they are.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace hgp::testing
