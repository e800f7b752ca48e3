/*
 * Owns one open file handle and turns the errno each operation returns into a thrown DoorError
 * that names the path. A null handle means closed: operations on the file then fail with 52, while
 * Close simply returns. Closing explicitly is the way to learn of a failure at the close, since
 * the destructor and move assignment discard it.
 */
#include "platform/files/file_writer.hpp"

#include <cerrno>

#include "platform/files/door_error.hpp"

namespace hgp::platform {

FileWriter::FileWriter(std::unique_ptr<FileHandle> handle, std::string path)
    : handle_(std::move(handle)), path_(std::move(path)) {}

// Moving leaves the source with a null handle, so its destructor closes nothing.
FileWriter::FileWriter(FileWriter&&) noexcept = default;

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    // The file held until now is closed before its handle is replaced, and a failure there is
    // dropped because this operator is noexcept.
    if (handle_) handle_->Close();
    handle_ = std::move(other.handle_);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileWriter::~FileWriter() {
  if (handle_) handle_->Close();  // a failure here has nowhere to go; Close() reports it
}

void FileWriter::Write(std::string_view bytes) {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  if (int error = handle_->Write(bytes); error != 0) throw ErrorFromErrno(error, path_);
}

void FileWriter::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);  // one write, so a line from another node never lands inside this one
}

void FileWriter::Truncate(uint64_t length) {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  if (int error = handle_->Truncate(length); error != 0) throw ErrorFromErrno(error, path_);
}

uint64_t FileWriter::Size() {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  uint64_t size = 0;
  if (int error = handle_->Size(size); error != 0) throw ErrorFromErrno(error, path_);
  return size;
}

void FileWriter::Sync() {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  if (int error = handle_->Sync(); error != 0) throw ErrorFromErrno(error, path_);
}

void FileWriter::Close() {
  if (!handle_) return;
  // Taking the handle out first leaves the writer closed even when the close fails, so the
  // destructor does not close it a second time.
  std::unique_ptr<FileHandle> handle = std::move(handle_);
  if (int error = handle->Close(); error != 0) throw ErrorFromErrno(error, path_);
}

bool FileWriter::LockExclusive(std::chrono::milliseconds limit) {
  if (!handle_) throw DoorError(kBadFileNameOrNumber, path_ + ": file is closed");
  const int error = handle_->LockExclusive(limit);
  // The file stays open but unlocked here; the caller must not go on as if it held the lock.
  if (error == EINTR) return false;
  // Handled apart from other errnos so that the message can tell how long the wait was. Whole
  // seconds are shown, cut down: 1500 ms reads as 1.
  if (error == EWOULDBLOCK) {
    throw DoorError(
        kPathFileAccessError,
        path_ + ": another program still holds its lock after " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
            " seconds");
  }
  if (error != 0) throw ErrorFromErrno(error, path_);
  return true;
}

}  // namespace hgp::platform
