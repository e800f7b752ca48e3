// Turns the bytes a terminal sends for the sysop's keystrokes into PC keys: characters,
// function and cursor keys as scan codes, and ESC-prefixed keys as Alt keys. Pure: the
// caller says how much time has passed, so the lone-ESC timeout tests without waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/local_keyboard.hpp"

namespace hgp::platform {

// Decisions about bytes that have no one reading:
// - DEL (127), which terminals send for Backspace, becomes 8, the PC's Backspace, which
//   the door's line editor takes as backspace; 8 itself stays 8.
// - Enter arrives as CR (13) and stays CR.
// - ESC and a letter, a digit, '-' or '=' is Alt with that key (BIOS Alt scan codes);
//   ESC and any other byte is the ESC key followed by that byte.
// - Modifiers in a sequence (ESC [ 1 ; 5 A) are ignored; a sequence the table does not
//   know is dropped whole.
// - ESC O alone (nothing more within the timeout) is Alt-O, not ESC and 'O'.
// - NUL (Ctrl-Space) is dropped: as a key it would read as an extended key with no scan
//   code.
// - UTF-8 text becomes the CP437 byte of the same glyph, or nothing when there is none.
class KeyDecoder {
 public:
  // How long an ESC, or an unfinished sequence, waits for the rest.
  static constexpr int kEscapeTimeoutMilliseconds = 50;

  // Bytes that have just arrived; restarts the wait for the rest of a sequence.
  void Feed(std::string_view bytes);
  // Time that has passed without bytes since the last Feed or Elapse.
  void Elapse(int milliseconds);

  // The keys decoded so far, oldest first.
  std::optional<LocalKey> Peek() const;
  std::optional<LocalKey> Take();
  // True while bytes wait for the rest of a sequence (or for the timeout).
  bool Pending() const { return !pending_.empty(); }
  // Milliseconds until the pending bytes time out; -1 when none wait.
  int MillisecondsUntilTimeout() const;

 private:
  enum class Match { kKey, kIncomplete, kDrop };
  // Decodes the front of pending_: a key (consuming `used` bytes), a known prefix that
  // needs more bytes, or bytes to throw away.
  Match Decode(std::string_view bytes, LocalKey& key, size_t& used) const;
  // Decodes as much of pending_ as is complete.
  void Drain();
  // After the timeout: the ESC key, and the rest as bytes on their own.
  void Expire();

  std::string pending_;
  int waited_ = 0;
  std::deque<LocalKey> keys_;
};

}  // namespace hgp::platform
