// A byte-at-a-time state machine, so a command or a CR pair may arrive in any pieces.
#include "serial/telnet_filter.hpp"

#include "platform/text/control_bytes.hpp"

namespace hgp::serial {

void TelnetFilter::Feed(std::string_view received, std::string& keys) {
  for (char character : received) {
    uint8_t byte = static_cast<uint8_t>(character);
    switch (state_) {
      case State::kData:
        Data(byte, keys);
        break;
      case State::kAfterCr:
        // RFC 854: a CR on the wire is followed by NUL or LF; the pair is one Enter.
        state_ = State::kData;
        if (byte != platform::kNul && byte != platform::kLineFeed) Data(byte, keys);
        break;
      case State::kCommand:
        Command(byte, keys);
        break;
      case State::kOption:
        state_ = State::kData;
        break;
      case State::kSubnegotiation:
        if (byte == kIac) state_ = State::kSubnegotiationIac;
        break;
      case State::kSubnegotiationIac:
        // IAC IAC inside a subnegotiation is a data byte of it; IAC SE ends it. Any other
        // command means the client never closed it: take it as a command of its own.
        if (byte == kIac) {
          state_ = State::kSubnegotiation;
        } else if (byte == kSe) {
          state_ = State::kData;
        } else {
          Command(byte, keys);
        }
        break;
    }
  }
}

void TelnetFilter::Data(uint8_t byte, std::string& keys) {
  if (byte == kIac) {
    state_ = State::kCommand;
    return;
  }
  keys.push_back(static_cast<char>(byte));
  if (byte == platform::kCarriageReturn) state_ = State::kAfterCr;
}

void TelnetFilter::Command(uint8_t byte, std::string& keys) {
  if (byte == kIac) {
    keys.push_back(static_cast<char>(kIac));
    state_ = State::kData;
  } else if (byte == kSb) {
    state_ = State::kSubnegotiation;
  } else if (byte >= kWill && byte <= kDont) {
    state_ = State::kOption;
  } else {
    // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, or a stray SE: nothing for the door.
    state_ = State::kData;
  }
}

std::string TelnetFilter::EscapeOutgoing(std::string_view bytes) {
  std::string wire;
  wire.reserve(bytes.size());
  for (char character : bytes) {
    wire.push_back(character);
    if (static_cast<uint8_t>(character) == kIac) wire.push_back(character);
  }
  return wire;
}

}  // namespace hgp::serial
