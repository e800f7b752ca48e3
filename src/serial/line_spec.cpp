// The names of the caller's lines as `--line=` gives them, read and written back.
#include <cstdint>

#include "platform/text/text_numbers.hpp"
#include "serial/line_driver.hpp"

namespace hgp::serial {

namespace {

// "HOST:PORT", the host in brackets when it is an IPv6 address ("[::1]:23").
std::optional<LineSpec> ParseTcp(std::string_view rest) {
  std::string_view host;
  std::string_view port;
  if (rest.starts_with('[')) {
    size_t close = rest.find(']');
    // A closing bracket at the very end is refused here too: substr at the end of the text gives
    // an empty view, not an exception.
    if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") return std::nullopt;
    // For "[::1]:23" the bracket closes at 4, so the host is the 3 characters from 1, "::1", and
    // the port starts at 6.
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    // The last colon splits, so a bare "::1:23" still reads as host "::1" and port 23.
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  // An empty port or one above 65535 gives no number; 0 passes this reader and is refused below.
  std::optional<int32_t> number = platform::ReadDigitsOnly(port, 65535);
  // Brackets only ever enclose the whole host: one inside it could not be named again.
  if (host.empty() || host.find_first_of("[]") != std::string_view::npos || !number ||
      *number == 0) {
    return std::nullopt;
  }
  LineSpec spec;
  spec.kind = LineSpec::Kind::kTcp;
  spec.host = std::string(host);
  spec.port = *number;
  return spec;
}

}  // namespace

std::optional<LineSpec> ParseLineSpec(std::string_view text) {
  LineSpec spec;
  if (text == "none") return spec;
  if (text == "stdio") {
    spec.kind = LineSpec::Kind::kStdio;
    return spec;
  }
  // The first colon ends the kind; later ones stay in the rest, for ParseTcp or a device name.
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view kind = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  if (kind == "socket" || kind == "telnet") {
    // A sign is no digit, so "socket:-1" is refused; whether the handle is open is checked later,
    // by OpenLine.
    std::optional<int32_t> handle = platform::ReadDigitsOnly(rest, INT32_MAX);
    if (!handle) return std::nullopt;
    spec.kind = kind == "socket" ? LineSpec::Kind::kSocket : LineSpec::Kind::kTelnet;
    spec.handle = *handle;
    return spec;
  }
  if (kind == "tcp") return ParseTcp(rest);
  if (kind == "serial" && !rest.empty()) {
    spec.kind = LineSpec::Kind::kSerial;
    spec.device = std::string(rest);
    return spec;
  }
  return std::nullopt;
}

std::string DescribeLineSpec(const LineSpec& spec) {
  switch (spec.kind) {
    case LineSpec::Kind::kNone:
      return "none";
    case LineSpec::Kind::kStdio:
      return "stdio";
    case LineSpec::Kind::kSocket:
      return "socket:" + std::to_string(spec.handle);
    case LineSpec::Kind::kTelnet:
      return "telnet:" + std::to_string(spec.handle);
    case LineSpec::Kind::kTcp: {
      // A colon in the host brings the brackets back, even if it was typed without them:
      // "tcp:::1:23" is named "tcp:[::1]:23", which parses to the same host and port.
      bool bracketed = spec.host.find(':') != std::string::npos;
      std::string host = bracketed ? "[" + spec.host + "]" : spec.host;
      return "tcp:" + host + ":" + std::to_string(spec.port);
    }
    case LineSpec::Kind::kSerial:
      return "serial:" + spec.device;
  }
  return "none";
}

}  // namespace hgp::serial
