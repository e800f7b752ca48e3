/*
 * Gathers incoming bytes into whole keys with a small state machine. From an ESC on, Feed holds
 * bytes in held_ while NextStep judges each by kind_; Complete then queues them in ready_ as one
 * key, or Release as one key per byte. TakeKey and TakeByte drain ready_ from the front. held_ is
 * empty exactly when kind_ is kNone, so the two must change together.
 */
#include "doorkit/control/caller_keys.hpp"

#include "doorkit/control/kit_clock.hpp"
#include "platform/text/control_bytes.hpp"

namespace hgp::doorkit {

namespace {

using platform::kEscape;

bool Between(uint8_t byte, uint8_t low, uint8_t high) {
  return byte >= low && byte <= high;
}
bool Intermediate(uint8_t byte) {
  return Between(byte, 0x20, 0x2F);
}
bool Parameter(uint8_t byte) {
  return Between(byte, 0x30, 0x3F);
}

}  // namespace

// What the next byte does to the sequence held so far: it belongs to it (and may say
// what kind of sequence it is), it ends it, or it is no part of any sequence.
CallerKeys::Step CallerKeys::NextStep(uint8_t byte, Kind& kind) {
  switch (kind) {
    case Kind::kNone:
      break;
    case Kind::kEscape:
      if (byte == '[') {
        kind = Kind::kControl;
        return Step::kKeep;
      }
      if (byte == 'O') {
        kind = Kind::kSingleShift;
        return Step::kKeep;
      }
      if (Intermediate(byte)) {
        kind = Kind::kIntermediate;
        return Step::kKeep;
      }
      // ESC and "a" end here as one key of two bytes; ESC and a carriage return (0x0D) break, and
      // come out as two keys.
      return Between(byte, 0x30, 0x7E) ? Step::kEnd : Step::kBreak;
    case Kind::kControl:
      if (Parameter(byte) || Intermediate(byte)) return Step::kKeep;
      return Between(byte, 0x40, 0x7E) ? Step::kEnd : Step::kBreak;
    case Kind::kSingleShift:
      return Between(byte, 0x20, 0x7E) ? Step::kEnd : Step::kBreak;
    case Kind::kIntermediate:
      if (Intermediate(byte)) return Step::kKeep;
      return Between(byte, 0x30, 0x7E) ? Step::kEnd : Step::kBreak;
  }
  return Step::kBreak;
}

void CallerKeys::Feed(uint8_t byte, uint32_t now) {
  if (kind_ == Kind::kNone) {
    if (byte != kEscape) {
      ready_.emplace_back(1, static_cast<char>(byte));
      return;
    }
    held_.assign(1, static_cast<char>(byte));
    kind_ = Kind::kEscape;
    // The wait is counted from the ESC; later bytes do not renew it.
    started_ = now;
    return;
  }
  switch (NextStep(byte, kind_)) {
    case Step::kKeep:
      // Bytes past the limit are dropped, but the state still advances, so the tail is not taken
      // for keys. Complete adds the final byte regardless, so a key can reach 33 bytes.
      if (held_.size() < kMaxSequence) held_ += static_cast<char>(byte);
      return;
    case Step::kEnd:
      Complete(byte);
      return;
    case Step::kBreak:
      Release();
      // Release has set kind_ to kNone, so this call goes no deeper than one level.
      Feed(byte, now);  // ESC ESC starts again; any other byte is a key of its own
      return;
  }
}

void CallerKeys::Complete(uint8_t final_byte) {
  held_ += static_cast<char>(final_byte);
  ready_.push_back(std::move(held_));
  // A moved-from string has no promised content, and KeyReady and Unfinished both test whether
  // held_ is empty.
  held_.clear();
  kind_ = Kind::kNone;
}

void CallerKeys::Release() {
  for (char byte : held_) ready_.emplace_back(1, byte);
  held_.clear();
  kind_ = Kind::kNone;
}

bool CallerKeys::KeyReady(uint32_t now) {
  if (!held_.empty()) {
    if (TicksSince(started_, now) >= kEscapeTimeoutTicks) Release();
  }
  return !ready_.empty();
}

std::string CallerKeys::TakeKey(uint32_t now) {
  if (!KeyReady(now)) return {};
  std::string key = std::move(ready_.front());
  ready_.pop_front();
  return key;
}

bool CallerKeys::TakeByte(uint8_t& byte) {
  // The line editor does not wait out the timeout: an unfinished sequence is split at once, and
  // its later bytes arrive as plain keys.
  if (ready_.empty()) Release();
  if (ready_.empty()) return false;
  std::string& key = ready_.front();
  byte = static_cast<uint8_t>(key.front());
  key.erase(0, 1);
  if (key.empty()) ready_.pop_front();
  return true;
}

void CallerKeys::Clear() {
  ready_.clear();
  held_.clear();
  kind_ = Kind::kNone;
}

}  // namespace hgp::doorkit
