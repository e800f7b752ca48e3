// Feeds arbitrary bytes from a telnet client to the door's telnet filter, all at once
// and one byte at a time, and sends the same bytes the other way through its escaping.
// Stops at the first broken promise: the bytes cut differently giving other keys, more
// keys than bytes, or the door's own bytes (without a CR, which telnet pairs) not coming
// back as they were sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "serial/telnet_filter.hpp"

namespace {

using hgp::serial::TelnetFilter;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "telnet_filter_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  TelnetFilter whole;
  std::string whole_keys;
  whole.Feed(bytes, whole_keys);
  if (whole_keys.size() > bytes.size()) Fail("more keys than bytes");

  TelnetFilter bytewise;
  std::string bytewise_keys;
  for (char byte : bytes) bytewise.Feed(std::string_view(&byte, 1), bytewise_keys);
  if (bytewise_keys != whole_keys) Fail("one byte at a time gave other keys than all at once");

  std::string sent(bytes);
  std::erase(sent, '\r');
  const std::string wire = TelnetFilter::EscapeOutgoing(sent);
  if (wire.size() !=
      sent.size() + static_cast<size_t>(std::count(sent.begin(), sent.end(), '\xFF'))) {
    Fail("escaping did more than double each 255");
  }
  TelnetFilter far_end;
  std::string received;
  far_end.Feed(wire, received);
  if (received != sent) Fail("escaped bytes did not come back as they were");
  return 0;
}
