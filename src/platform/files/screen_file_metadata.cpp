#include "platform/files/screen_file_metadata.hpp"

#include "platform/files/line_reader.hpp"

namespace hgp::platform {

namespace {

constexpr size_t kSauceRecordSize = 128;
constexpr size_t kSauceCommentCountOffset = 104;
constexpr size_t kCommentLineSize = 64;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";

// The art without its SAUCE record, comment block and end mark. A comment count that
// does not fit the bytes before the record drops the record alone: art is never eaten.
std::string_view WithoutMetadata(std::string_view bytes) {
  if (bytes.size() >= kSauceRecordSize &&
      bytes.substr(bytes.size() - kSauceRecordSize, kSauceId.size()) == kSauceId) {
    const size_t record = bytes.size() - kSauceRecordSize;
    const size_t comments = static_cast<unsigned char>(bytes[record + kSauceCommentCountOffset]);
    bytes = bytes.substr(0, record);
    if (comments > 0) {
      const size_t block = kCommentId.size() + kCommentLineSize * comments;
      if (bytes.size() >= block &&
          bytes.substr(bytes.size() - block, kCommentId.size()) == kCommentId) {
        bytes = bytes.substr(0, bytes.size() - block);
      }
    }
  }
  if (!bytes.empty() && bytes.back() == kDosEndMark) bytes.remove_suffix(1);
  return bytes;
}

}  // namespace

std::vector<std::string> ScreenFileLines(std::string_view bytes) {
  LineReader reader(std::string(WithoutMetadata(bytes)), LineBreaks::kCrLfOnly);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

}  // namespace hgp::platform
