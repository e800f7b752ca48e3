// Reads arbitrary bytes as a DOOR.SYS and as an EZYDROP.SEC, and takes every caller they
// give through the door's start (drop_file_start.hpp says what is checked there).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "drop_file_start.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace hgp;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string_view path : {"C:\\BBS\\DOOR.SYS", "C:\\BBS\\EZYDROP.SEC"}) {
    const startup::DropFileResult result = fuzzing::ReadAs(path, bytes);
    if (const auto* reading = std::get_if<startup::DropFileReading>(&result)) {
      fuzzing::RunStart("drop_file_fuzz", *reading);
    }
  }
  return 0;
}
