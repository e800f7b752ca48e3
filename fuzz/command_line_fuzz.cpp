// Reads arbitrary bytes as the door's command line and environment: words split at NUL,
// those beginning "ENV:" taken as NAME=VALUE variables. Stops at the first broken
// promise: an exception out of the parser, an error without a message, a drive letter
// not upper-cased, or a line option that, once read, is not named again the same way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "serial/line_driver.hpp"
#include "startup/command_line.hpp"
#include "startup/line_option.hpp"

namespace {

using namespace hgp;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "command_line_fuzz: %s\n", what);
  std::abort();
}

bool SameLine(const serial::LineSpec& a, const serial::LineSpec& b) {
  return a.kind == b.kind && a.handle == b.handle && a.host == b.host && a.port == b.port &&
         a.device == b.device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  std::map<std::string, std::string, std::less<>> environment;
  size_t start = 0;
  for (size_t at = 0; at <= bytes.size(); ++at) {
    if (at < bytes.size() && bytes[at] != '\0') continue;
    const std::string_view word = bytes.substr(start, at - start);
    start = at + 1;
    if (word.starts_with("ENV:")) {
      const size_t equals = word.find('=');
      if (equals != std::string_view::npos) {
        environment[std::string(word.substr(4, equals - 4))] = std::string(word.substr(equals + 1));
      }
    } else {
      arguments.emplace_back(word);
    }
  }

  const auto parsed = startup::ParseCommandLine(
      arguments, [&environment](std::string_view name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end() || found->second.empty()) return std::nullopt;
        return found->second;
      });
  if (const auto* error = std::get_if<startup::CommandLineError>(&parsed)) {
    if (error->message.empty()) Fail("an error without a message");
    return 0;
  }
  const startup::CommandLine& options = std::get<startup::CommandLine>(parsed);
  for (const auto& [letter, directory] : options.drives) {
    if (letter < 'A' || letter > 'Z') Fail("a drive letter that is not A to Z");
  }
  const startup::ExplicitLineResult line = startup::ExplicitLine(options.line);
  if (const auto* refused = std::get_if<startup::LineOptionError>(&line)) {
    if (refused->message.empty()) Fail("a line refused without a word");
    return 0;
  }
  const std::optional<serial::LineSpec>& named = std::get<std::optional<serial::LineSpec>>(line);
  if (options.line && !named) Fail("a line named, neither taken nor refused");
  if (named) {
    const std::optional<serial::LineSpec> again =
        serial::ParseLineSpec(serial::DescribeLineSpec(*named));
    if (!again || !SameLine(*again, *named)) Fail("a line not named again as it was read");
  }
  return 0;
}
