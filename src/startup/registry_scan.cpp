#include "startup/registry_scan.hpp"

#include <bit>
#include <cstring>

#include "platform/files/line_reader.hpp"
#include "platform/text/text.hpp"

namespace hgp::startup {

namespace {

// The first line feed from `at` on, or `end`. Lines of a registry are a few bytes long,
// too short for memchr to pay: eight bytes are looked at a time, a byte that is a line
// feed found as a zero byte of the word XORed with line feeds (the lowest such byte is
// exact; borrows can only mark bytes above it).
const char* NextLineFeed(const char* at, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  constexpr uint64_t kLineFeeds = kOnes * '\n';
  static_assert(std::endian::native == std::endian::little);
  for (; end - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const uint64_t x = word ^ kLineFeeds;
    const uint64_t zero_bytes = (x - kOnes) & ~x & kHighBits;
    if (zero_bytes != 0) return at + std::countr_zero(zero_bytes) / 8;
  }
  while (at < end && *at != '\n') ++at;
  return at;
}

}  // namespace

void RegistryScan::Feed(std::string_view piece) {
  size_ += piece.size();
  if (!piece.empty()) last_byte_ = piece.back();
  const char* at = piece.data();
  const char* const end = at + piece.size();
  while (at < end && !number_) {
    const char* const line_feed = NextLineFeed(at, end);
    if (line_feed == end) {
      partial_.append(at, static_cast<size_t>(end - at));
      break;
    }
    std::string_view line(at, static_cast<size_t>(line_feed - at));
    if (!partial_.empty()) {
      partial_.append(line);
      line = partial_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF
    Line(line);
    if (line.data() == partial_.data()) {
      KeepLastNumber();  // the line is about to go with the partial line
      partial_.clear();
    }
    at = line_feed + 1;
  }
  KeepLastNumber();  // the piece is about to go
}

void RegistryScan::Finish(std::string_view source) {
  if (number_) return;
  // What follows the last line feed is a last line without an ending, once the DOS end
  // marks at the very end are left out; its CR, with no LF after it, is its own.
  std::string_view last = partial_;
  while (!last.empty() && last.back() == platform::kDosEndMark) last.remove_suffix(1);
  if (!last.empty()) Line(last);
  KeepLastNumber();
  if (!number_ && lines_ % 2 == 1) throw platform::InputPastEndOfFile(source, lines_);
}

void RegistryScan::Line(std::string_view line) {
  if (lines_++ % 2 == 0) {
    name_matched_ = line == name_;
    return;
  }
  // Only the last number line is ever wanted, and the caller's own: a number line is
  // looked at where it lies and kept only before what holds it goes.
  last_number_line_ = line;
  if (name_matched_) {
    KeepLastNumber();
    number_ = last_number_;
  }
}

void RegistryScan::KeepLastNumber() {
  if (last_number_line_.data() == nullptr) return;
  last_number_.assign(platform::TrimBlanks(last_number_line_));
  last_number_line_ = {};
}

}  // namespace hgp::startup
