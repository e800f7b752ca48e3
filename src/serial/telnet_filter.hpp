// The telnet work of a door that holds the caller's own telnet connection: commands and
// option negotiation from the client are consumed, never seen as keys, and a 255 in the
// door's output is doubled (RFC 854, RFC 855). No descriptors here: bytes in, bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hgp::serial {

class TelnetFilter {
 public:
  static constexpr uint8_t kSe = 240;    // end of subnegotiation
  static constexpr uint8_t kSb = 250;    // start of subnegotiation
  static constexpr uint8_t kWill = 251;  // WILL, WONT, DO, DONT: 251 to 254, one option byte
  static constexpr uint8_t kDont = 254;
  static constexpr uint8_t kIac = 255;

  // Appends to `keys` the caller's bytes among `received`. A command or a CR pair split
  // across two calls is finished by the second.
  void Feed(std::string_view received, std::string& keys);

  // The door's bytes as they go on the wire: every 255 doubled.
  static std::string EscapeOutgoing(std::string_view bytes);

 private:
  enum class State {
    kData,
    kAfterCr,         // CR given as a key; a NUL or LF after it is its telnet pair
    kCommand,         // after IAC
    kOption,          // after WILL, WONT, DO or DONT: the option byte
    kSubnegotiation,  // after IAC SB, until IAC SE
    kSubnegotiationIac,
  };

  void Data(uint8_t byte, std::string& keys);
  void Command(uint8_t byte, std::string& keys);

  State state_ = State::kData;
};

}  // namespace hgp::serial
