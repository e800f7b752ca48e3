#include "platform/files/line_reader.hpp"

#include "platform/files/door_error.hpp"

namespace hgp::platform {

DoorError InputPastEndOfFile(std::string_view source, size_t lines_read) {
  return DoorError(kInputPastEndOfFile, (source.empty() ? "" : std::string(source) + ": ") +
                                            "input past end of file, after line " +
                                            std::to_string(lines_read));
}

LineReader::LineReader(std::string bytes, LineBreaks breaks, std::string source)
    : bytes_(std::move(bytes)), breaks_(breaks), source_(std::move(source)) {
  // A ^Z at the very end is the DOS end mark that old editors and copy /a leave behind,
  // not a line. One inside the file is data and stays, so no caller's text is cut short.
  while (!bytes_.empty() && bytes_.back() == kDosEndMark) bytes_.pop_back();
}

bool LineReader::AtEnd() const {
  return position_ >= bytes_.size();
}

std::string LineReader::ReadLine() {
  if (AtEnd()) throw InputPastEndOfFile(source_, lines_read_);
  ++lines_read_;
  size_t end = position_;
  size_t next = bytes_.size();
  for (; end < bytes_.size(); ++end) {
    if (bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n') {
      next = end + 2;
      break;
    }
    if (bytes_[end] == '\n' && breaks_ == LineBreaks::kCrLfOrLf) {
      next = end + 1;
      break;
    }
  }
  std::string line = bytes_.substr(position_, end - position_);
  position_ = next;
  return line;
}

}  // namespace hgp::platform
