// The registry scanned as its pieces are read finds what reading its pairs line by line
// finds, wherever the pieces break: inside a name, between CR and LF, inside a run of ^Z
// marks at the end. And a registry far longer than one piece of a real disk's reads.
#include "startup/registry_scan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "call/caller_record.hpp"
#include "platform/files/door_error.hpp"
#include "platform/files/files.hpp"
#include "platform/files/linux_file_system.hpp"
#include "startup/caller_registry.hpp"
#include "support/doorkit/call_harness.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::startup {
namespace {

struct ScanCase {
  const char* what;
  std::string registry;
  std::optional<std::string> number;  // the caller's, when found
  std::string last_number;            // of the last pair read
  bool ends_its_line;
  size_t past_end_after = 0;  // error 62 after this many lines; 0 for none
};

const ScanCase kCases[] = {
    {"an empty registry", "", std::nullopt, "", true},
    {"found among pairs", "Ann\r\n1\r\nJane Doe\r\n 2 \r\nBob\r\n3\r\n", "2", "2", true},
    {"not found: the last pair's number", "Ann\r\n1\r\nBob\r\n 33\r\n", std::nullopt, "33", true},
    {"LF alone ends lines too", "Ann\n1\nJane Doe\n2\n", "2", "2", true},
    {"a last line without its ending", "Ann\r\n1\r\nBob\r\n44", std::nullopt, "44", false},
    {"found in the last pair, no ending", "Jane Doe\r\n7", "7", "7", false},
    {"a CR not before LF stays in the line", "Jane Doe\r\r\n1\r\nB\r\n2\r", std::nullopt, "2\r",
     false},
    {"the name on a number line is no name", "Ann\r\nJane Doe\r\nBob\r\n5\r\n", std::nullopt, "5",
     true},
    {"names match whole and in their case", "JANE DOE\r\n1\r\nJane Doe Jr\r\n2\r\n", std::nullopt,
     "2", true},
    {"^Z marks at the very end are no line", "Ann\r\n9\r\n\x1a\x1a", std::nullopt, "9", false},
    {"^Z marks at the end of the last line", "Ann\r\n9\x1a", std::nullopt, "9", false},
    {"a ^Z before the end is data", "Ann\r\n9\r\n\x1a\r\n", std::nullopt, "9", true, 3},
    {"a name without its number line", "Ann\r\n1\r\nBob\r\n", std::nullopt, "1", true, 3},
    {"the caller's name without its number", "Ann\r\n1\r\nJane Doe\r\n", std::nullopt, "1", true,
     3},
    {"found before a broken end", "Jane Doe\r\n4\r\nBob\r\n", "4", "4", true},
    {"empty lines are lines", "\r\n\r\nJane Doe\r\n\r\n", "", "", true},
};

struct Outcome {
  std::optional<std::string> number;
  std::string last_number;
  bool ends_its_line = false;
  uint64_t size = 0;
  std::string failure;  // what a failure said, empty for none
};

Outcome Scan(const std::vector<std::string_view>& pieces) {
  RegistryScan scan("Jane Doe");
  Outcome outcome;
  try {
    for (std::string_view piece : pieces) scan.Feed(piece);
    scan.Finish("/home/HGPUSERS.INF");
  } catch (const platform::DoorError& error) {
    EXPECT_EQ(error.number(), platform::kInputPastEndOfFile);
    outcome.failure = error.what();
  }
  outcome.number = scan.number();
  outcome.last_number = scan.last_number();
  outcome.ends_its_line = scan.ends_its_line();
  outcome.size = scan.size();
  return outcome;
}

void Expect(const ScanCase& c, const Outcome& outcome, const std::string& how) {
  const std::string where = std::string(c.what) + ", " + how;
  if (c.past_end_after != 0) {
    EXPECT_EQ(outcome.failure,
              platform::InputPastEndOfFile("/home/HGPUSERS.INF", c.past_end_after).what())
        << where;
    return;
  }
  EXPECT_EQ(outcome.failure, "") << where;
  EXPECT_EQ(outcome.number, c.number) << where;
  EXPECT_EQ(outcome.last_number, c.last_number) << where;
  EXPECT_EQ(outcome.ends_its_line, c.ends_its_line) << where;
  EXPECT_EQ(outcome.size, c.registry.size()) << where;
}

TEST(RegistryScan, FindsWhatReadingThePairsFindsWhereverThePiecesBreak) {
  for (const ScanCase& c : kCases) {
    const std::string_view bytes = c.registry;
    Expect(c, Scan({bytes}), "whole");
    for (size_t split = 0; split <= bytes.size(); ++split) {
      Expect(c, Scan({bytes.substr(0, split), bytes.substr(split)}),
             "split at " + std::to_string(split));
    }
    std::vector<std::string_view> bytewise;
    for (size_t at = 0; at < bytes.size(); ++at) bytewise.push_back(bytes.substr(at, 1));
    Expect(c, Scan(bytewise), "a byte at a time");
  }
}

// On a real disk the registry comes in pieces of 64 KB: a pair across the seam is found,
// and a new caller follows the last of thousands.
TEST(RegistryScan, AWholeRegistryOnARealDiskIsReadInPieces) {
  std::string registry;
  int number = 0;
  while (registry.size() < 200 * 1024) {
    ++number;
    registry += "Trader " + std::to_string(number) + "\r\n" + std::to_string(number) + "\r\n";
  }
  // The names whose lines the first two seams cut, the last name, and a new caller.
  std::vector<std::string> names;
  for (size_t seam : {size_t{64 * 1024}, size_t{128 * 1024}}) {
    const size_t start = registry.rfind('\n', seam - 1) + 1;
    const std::string line = registry.substr(start, registry.find('\r', start) - start);
    if (line.starts_with("Trader ")) {
      names.push_back(line);
    } else {  // the seam cuts a number line: the name is the line before it
      const size_t name_start = registry.rfind('\n', start - 2) + 1;
      names.push_back(registry.substr(name_start, start - 2 - name_start));
    }
  }
  names.push_back("Trader " + std::to_string(number));
  names.push_back("Jane Doe");
  testing::TempDirectory home;
  platform::LinuxFileSystem disk;
  for (const std::string& name : names) {
    home.Write("HGPUSERS.INF", registry);
    platform::Files files(disk, {}, home.str());
    call::CallerRecord caller;
    caller.CallerName = name;
    testing::CallHarness harness;
    std::optional<std::string> given;
    harness.RunKit([&](doorkit::DoorKit& kit) {
      call::DoorCall call{kit, files, harness.wall_clock, caller, "", "", false};
      given = RegisterCaller(call);
    });
    const bool is_new = name == "Jane Doe";
    const std::string expected = is_new ? std::to_string(number + 1) : name.substr(7);
    EXPECT_EQ(given, PadCallerNumber(expected)) << name;
    EXPECT_EQ(home.Read("HGPUSERS.INF"),
              is_new ? registry + "Jane Doe\r\n" + expected + "\r\n" : registry)
        << name;
  }
}

}  // namespace
}  // namespace hgp::startup
