// The sysop's keyboard as the door sees it: a queue of PC keys, each a character code
// or, for an extended key (function, cursor, Alt with a key), a scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/clock.hpp"

namespace hgp::platform {

struct LocalKey {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan_code = 0;  // the PC scan code of an extended key, else 0
  bool alt = false;       // typed with Alt held

  bool operator==(const LocalKey&) const = default;
};

// Scan codes of the PC keyboard that the door gives meaning to.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77;
inline constexpr uint8_t kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
inline constexpr uint8_t kAltR = 19, kAltH = 35, kAltJ = 36, kAltX = 45, kAltC = 46;
inline constexpr uint8_t kAltMinus = 130, kAltEquals = 131;
}  // namespace scan

class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;

  // The key at the head of the queue, left in place; empty when none waits.
  virtual std::optional<LocalKey> Peek() = 0;
  // Takes the key at the head of the queue; empty when none waits.
  virtual std::optional<LocalKey> Take() = 0;
  // A descriptor that turns readable when a key may have arrived; -1 when none.
  virtual int WaitDescriptor() const { return -1; }
  // Every descriptor a wait for keys must watch, appended to `sources`: the one above,
  // unless the keyboard is made of several.
  virtual void AddWaitSources(std::vector<WaitSource>& sources) const {
    sources.push_back({WaitDescriptor(), WaitSource::Ready::kReadable});
  }
  // True while a key has begun but not ended (an ESC that may start a sequence): time
  // alone finishes it, so a wait must come back soon rather than sleep long.
  virtual bool KeyUnfinished() const { return false; }

  // The BIOS keyboard services built on the queue.
  bool KeyWaiting() { return Peek().has_value(); }
  // True while a key typed with Alt waits at the head of the queue.
  bool AltHeld() {
    std::optional<LocalKey> key = Peek();
    return key && key->alt;
  }
  // 0 when no key waits; otherwise takes it: its character code, or minus its scan code
  // when the character code is 0.
  int BiosReadKey() {
    std::optional<LocalKey> key = Take();
    if (!key) return 0;
    return key->character != 0 ? key->character : -static_cast<int>(key->scan_code);
  }
  // The next key as the door's key text: empty, one character, or NUL and a scan code.
  std::string ReadKeyText() {
    std::optional<LocalKey> key = Take();
    if (!key) return {};
    if (key->character != 0) return std::string(1, static_cast<char>(key->character));
    return std::string{'\0', static_cast<char>(key->scan_code)};
  }
};

// A keyboard with no keys: the door runs headless.
class NoKeyboard final : public LocalKeyboard {
 public:
  std::optional<LocalKey> Peek() override { return std::nullopt; }
  std::optional<LocalKey> Take() override { return std::nullopt; }
};

}  // namespace hgp::platform
