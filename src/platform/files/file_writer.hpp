// An open file being written, each failure turned into the door's error number.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.hpp"

namespace hgp::platform {

// Each Write is passed on at once. Closing twice is harmless.
class FileWriter {
 public:
  explicit FileWriter(std::unique_ptr<FileHandle> handle, std::string path);
  FileWriter(FileWriter&&) noexcept;
  FileWriter& operator=(FileWriter&&) noexcept;
  ~FileWriter();
  void Write(std::string_view bytes);
  void WriteLine(std::string_view text);  // the text, then CR LF, in one write
  // Cuts the file back to `length` bytes.
  void Truncate(uint64_t length);
  // How long the file is now.
  uint64_t Size();
  // What was written is on the disk, or the failure is known, before Close.
  void Sync();
  void Close();
  // Holds an advisory lock on the whole file until Close. Waits at most `limit` for
  // another holder to let go, then fails with 75; false, without the lock, when a
  // hang-up or a request to stop comes first.
  [[nodiscard]] bool LockExclusive(std::chrono::milliseconds limit);
  // The host path of the file written, which failures name.
  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<FileHandle> handle_;
  std::string path_;
};

}  // namespace hgp::platform
