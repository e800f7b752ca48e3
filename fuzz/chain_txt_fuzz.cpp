// Reads arbitrary bytes as a CHAIN.TXT, takes every caller it gives through the door's
// start (drop_file_start.hpp), and holds the time and the port to their rules: the
// minutes are the seconds of line 16 divided by 60 and rounded down, and the call is
// local exactly when the remote flag of line 15 reads 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "drop_file_start.hpp"
#include "platform/text/text_numbers.hpp"

namespace {

using namespace hgp;
constexpr const char* kTarget = "chain_txt_fuzz";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const startup::DropFileResult result = fuzzing::ReadAs("/sbbs/node1/chain.txt", bytes);
  const auto* reading = std::get_if<startup::DropFileReading>(&result);
  if (reading == nullptr) return 0;
  fuzzing::RunStart(kTarget, *reading);
  const int64_t seconds = platform::ReadKitNumber(fuzzing::LineOf(bytes, 16));
  const int64_t minutes = std::stoll(reading->caller.MinutesLeft);
  if (minutes * 60 > seconds || (minutes + 1) * 60 <= seconds) {
    fuzzing::Fail(kTarget, "the minutes are not the seconds rounded down");
  }
  const bool local = platform::ReadKitNumber(fuzzing::LineOf(bytes, 15)) == 0;
  if (local != (reading->caller.PortText == "0")) {
    fuzzing::Fail(kTarget, "a local call that is not port 0, or a remote one that is");
  }
  return 0;
}
