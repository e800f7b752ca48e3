// Reads arbitrary bytes as a DORINFO1.DEF, takes every caller it gives through the door's
// start (drop_file_start.hpp), and holds the name to its rule: the first and last names
// of lines 7 and 8, trimmed and capitalised, and the same name as the alias.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "doorkit/output/proper_name.hpp"
#include "drop_file_start.hpp"
#include "platform/text/text.hpp"

namespace {

using namespace hgp;
constexpr const char* kTarget = "dorinfo_def_fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const startup::DropFileResult result = fuzzing::ReadAs("C:\\RA\\NODE2\\DORINFO2.DEF", bytes);
  const auto* reading = std::get_if<startup::DropFileReading>(&result);
  if (reading == nullptr) return 0;
  fuzzing::RunStart(kTarget, *reading);
  const std::string first(platform::TrimBlanks(fuzzing::LineOf(bytes, 7)));
  const std::string last(platform::TrimBlanks(fuzzing::LineOf(bytes, 8)));
  const std::string name = last.empty() ? first : first + " " + last;
  if (reading->caller.CallerName != doorkit::ProperName(platform::TrimBlanks(name))) {
    fuzzing::Fail(kTarget, "the name is not lines 7 and 8");
  }
  if (reading->caller.Alias != reading->caller.CallerName) {
    fuzzing::Fail(kTarget, "an alias from a file that has none");
  }
  if (reading->door32_line || reading->named_line) fuzzing::Fail(kTarget, "a line from nowhere");
  return 0;
}
