// The caller's keys as the prompts that read one key take them. A caller's terminal
// sends its cursor and function keys as ANSI control sequences (ESC [ A, ESC O P,
// ESC [ 1 ; 5 C): byte by byte, a menu would drop ESC and "[" and act on the letter.
// Here a whole sequence is one key, the bytes of the sequence together, which no prompt
// knows. Pure: the caller of Feed and KeyReady says what the time is, in ticks.
//
// Decisions:
// - ESC [ (CSI) takes parameter bytes (0x30-0x3F) and intermediate bytes (0x20-0x2F)
//   up to its final byte (0x40-0x7E); ESC O (SS3) takes one more byte; ESC followed by
//   intermediates (0x20-0x2F) takes them up to a final byte (0x30-0x7E); ESC and any
//   other printable byte is a sequence of two (the Alt key of some terminals).
// - A sequence broken by any other byte is no sequence: its bytes are keys of their
//   own, in order, and the byte that broke it follows.
// - ESC alone, or a sequence left unfinished, waits at most kEscapeTimeoutTicks (two
//   ticks, 110 ms at most) for the rest: then its bytes are keys of their own. So an
//   ESC typed alone still arrives, a moment late, and a sequence split across packets
//   by the network is still one key. The door's wait comes back every tick while
//   bytes are held, so nothing is held longer than that.
// - The line editor reads bytes, not these keys: it keeps its own rules for ESC.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace hgp::doorkit {

class CallerKeys {
 public:
  static constexpr uint32_t kEscapeTimeoutTicks = 2;
  // Longer sequences are still taken to their end, but only this much is kept of them.
  static constexpr size_t kMaxSequence = 32;

  // One byte from the line, at tick `now`. Feed only while no key is ready.
  void Feed(uint8_t byte, uint32_t now);
  // True when a whole key is ready at tick `now` (a held sequence that has waited its
  // time counts as its bytes).
  bool KeyReady(uint32_t now);
  // The next key: one byte, or the bytes of a whole sequence; empty when none is ready.
  std::string TakeKey(uint32_t now);
  // For the line editor: the next byte held here, in the order it came; false when none.
  bool TakeByte(uint8_t& byte);
  // True while an unfinished sequence waits for the rest (or for its time).
  bool Unfinished() const { return !held_.empty(); }
  void Clear();

 private:
  enum class Kind { kNone, kEscape, kControl, kSingleShift, kIntermediate };
  enum class Step { kKeep, kEnd, kBreak };
  static Step NextStep(uint8_t byte, Kind& kind);
  // The held bytes go out one key each.
  void Release();
  void Complete(uint8_t final_byte);

  std::deque<std::string> ready_;
  std::string held_;  // an unfinished sequence, from its ESC
  Kind kind_ = Kind::kNone;
  uint32_t started_ = 0;
};

}  // namespace hgp::doorkit
