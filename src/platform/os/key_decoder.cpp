#include "platform/os/key_decoder.hpp"

#include "platform/text/control_bytes.hpp"
#include "platform/text/cp437.hpp"
#include "platform/text/text.hpp"

namespace hgp::platform {

namespace {

// A sequence longer than this is nobody's key: its first bytes are dropped, and what
// follows is read as text, the same however the bytes were cut.
constexpr size_t kLongestSequence = 16;

LocalKey Extended(uint8_t scan_code) {
  return LocalKey{0, scan_code, false};
}
LocalKey Character(uint8_t character) {
  return LocalKey{character, 0, false};
}

// The BIOS Alt scan codes, by the key's place on the PC keyboard.
std::optional<uint8_t> AltScanCode(char key) {
  static constexpr uint8_t kLetters[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
  };
  const char lower = AsciiLower(key);
  if (lower >= 'a' && lower <= 'z') return kLetters[lower - 'a'];
  if (key >= '1' && key <= '9') return static_cast<uint8_t>(120 + (key - '1'));
  if (key == '0') return 129;
  if (key == '-') return scan::kAltMinus;
  if (key == '=') return scan::kAltEquals;
  return std::nullopt;
}

// One row a key, as the terminals' own tables list them.
// clang-format off
// Final letters after ESC O (SS3) and ESC [ (CSI) with no number or "1;mod".
std::optional<uint8_t> LetterKey(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return static_cast<uint8_t>(scan::kF1 + 1);
    case 'R': return static_cast<uint8_t>(scan::kF1 + 2);
    case 'S': return static_cast<uint8_t>(scan::kF1 + 3);
    default: return std::nullopt;
  }
}

// ESC [ n ~ in the VT220 and xterm numbering.
std::optional<uint8_t> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11: case 12: case 13: case 14: case 15:
      return static_cast<uint8_t>(scan::kF1 + (number - 11));
    case 17: case 18: case 19: case 20: case 21:
      return static_cast<uint8_t>(scan::kF1 + 5 + (number - 17));
    default: return std::nullopt;
  }
}
// clang-format on

// Length of the UTF-8 sequence a lead byte starts, 0 when it starts none.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

KeyDecoder::Match KeyDecoder::Decode(std::string_view bytes, LocalKey& key, size_t& used) const {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first >= 0x80) {
    const size_t length = Utf8Length(first);
    if (length == 0) {
      used = 1;
      return Match::kDrop;
    }
    char32_t point = first & (0x7F >> length);
    for (size_t index = 1; index < length; ++index) {
      if (index >= bytes.size()) return Match::kIncomplete;
      const auto next = static_cast<unsigned char>(bytes[index]);
      if ((next & 0xC0) != 0x80) {
        used = index;
        return Match::kDrop;
      }
      point = (point << 6) | (next & 0x3F);
    }
    used = length;
    static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length]) return Match::kDrop;  // an overlong form
    std::optional<uint8_t> byte = Cp437FromCodePoint(point);
    if (!byte) return Match::kDrop;
    key = Character(*byte);
    return Match::kKey;
  }
  if (first != kEscape) {
    used = 1;
    // A NUL would read as an extended key without a scan code.
    if (first == kNul) return Match::kDrop;
    key = Character(first == kDelete ? kBackspace : first);
    return Match::kKey;
  }
  if (bytes.size() < 2) return Match::kIncomplete;
  const char second = bytes[1];
  if (second == 'O') {  // SS3: ESC O letter
    if (bytes.size() < 3) return Match::kIncomplete;
    used = 3;
    std::optional<uint8_t> scan_code = LetterKey(bytes[2]);
    if (!scan_code) return Match::kDrop;
    key = Extended(*scan_code);
    return Match::kKey;
  }
  if (second == '[') {
    if (bytes.size() < 3) return Match::kIncomplete;
    if (bytes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
      if (bytes.size() < 4) return Match::kIncomplete;
      used = 4;
      const char letter = bytes[3];
      if (letter < 'A' || letter > 'E') return Match::kDrop;
      key = Extended(static_cast<uint8_t>(scan::kF1 + (letter - 'A')));
      return Match::kKey;
    }
    // CSI: parameter bytes 0x30-0x3F, then a final byte 0x40-0x7E (ECMA-48).
    int number = -1;
    bool first_parameter = true;
    for (size_t index = 2; index < bytes.size(); ++index) {
      if (index >= kLongestSequence) {
        used = index;
        return Match::kDrop;
      }
      const char byte = bytes[index];
      if (byte >= '0' && byte <= '9') {
        if (first_parameter) number = (number < 0 ? 0 : number) * 10 + (byte - '0');
        if (number > 999) number = 999;
        continue;
      }
      if (byte >= 0x30 && byte <= 0x3F) {  // ';' and the rest: modifiers, ignored
        first_parameter = false;
        continue;
      }
      used = index + 1;
      if (byte < 0x40 || byte > 0x7E) {
        used = index;  // not a sequence after all: keep the byte
        return Match::kDrop;
      }
      std::optional<uint8_t> scan_code =
          byte == '~' ? TildeKey(number) : (number <= 1 ? LetterKey(byte) : std::nullopt);
      if (!scan_code) return Match::kDrop;
      key = Extended(*scan_code);
      return Match::kKey;
    }
    return Match::kIncomplete;
  }
  if (std::optional<uint8_t> alt = AltScanCode(second)) {
    used = 2;
    key = LocalKey{0, *alt, true};
    return Match::kKey;
  }
  // ESC and anything else: the ESC key, and the byte after it goes on its own.
  used = 1;
  key = Character(kEscape);
  return Match::kKey;
}

void KeyDecoder::Drain() {
  while (!pending_.empty()) {
    LocalKey key;
    size_t used = 0;
    const Match match = Decode(pending_, key, used);
    if (match == Match::kIncomplete) return;
    if (match == Match::kKey) keys_.push_back(key);
    pending_.erase(0, used);
  }
}

void KeyDecoder::Expire() {
  // Alt-O and ESC O begin alike: alone, it was the Alt key.
  if (pending_.size() == 2 && pending_[0] == kEscape && pending_[1] == 'O') {
    keys_.push_back(LocalKey{0, *AltScanCode('O'), true});
    pending_.clear();
  }
  while (!pending_.empty()) {
    if (pending_[0] == kEscape) {
      keys_.push_back(Character(kEscape));
      pending_.erase(0, 1);
    } else {
      pending_.erase(0, 1);  // the start of a UTF-8 sequence that never finished
    }
    Drain();
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  waited_ = 0;
  Drain();
}

void KeyDecoder::Elapse(int milliseconds) {
  if (pending_.empty() || milliseconds <= 0) return;
  waited_ += milliseconds;
  if (waited_ >= kEscapeTimeoutMilliseconds) {
    waited_ = 0;
    Expire();
  }
}

int KeyDecoder::MillisecondsUntilTimeout() const {
  if (pending_.empty()) return -1;
  return kEscapeTimeoutMilliseconds - waited_;
}

std::optional<LocalKey> KeyDecoder::Peek() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<LocalKey> KeyDecoder::Take() {
  if (keys_.empty()) return std::nullopt;
  LocalKey key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace hgp::platform
