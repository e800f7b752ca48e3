// The tables the door hands its kit are the ones the kit's own tests start it with
// (support/doorkit/door_tables.hpp), so that what those tests see is what a caller of
// the door sees: every text and number, and the messages once the kit has started.
#include "startup/kit_tables.hpp"

#include <gtest/gtest.h>

#include "support/doorkit/call_harness.hpp"
#include "support/doorkit/door_tables.hpp"

namespace hgp::startup {
namespace {

TEST(KitTables, AreTheOnesTheKitsTestsStartItWith) {
  const KitCallerFacts callers[] = {
      {"Jane Doe", "Springfield", "38400 Baud", "1", "1", "60"},
      {"", "", "", "0", "0", ""},
      {"A. N. Other", "Far Away", "2400", "&H3", "2", "-5"},
  };
  for (const KitCallerFacts& facts : callers) {
    SCOPED_TRACE(facts.caller_name + " on port " + facts.port_text);
    const testing::KitCaller caller{facts.caller_name, facts.location,       facts.baud_text,
                                    facts.port_text,   facts.emulation_text, facts.minutes_left};
    const doorkit::DoorMessages door = BuildDoorMessages(facts, 0);
    const doorkit::DoorMessages tests = testing::DoorMessagesFor(caller);
    for (int i = 1; i <= doorkit::DoorMessages::kSize; ++i) EXPECT_EQ(tests[i], door[i]) << i;
  }
  const doorkit::DoorSettings door = BuildDoorSettings();
  const doorkit::DoorSettings tests = testing::DoorSettingsOfTheDoor();
  for (int i = 1; i <= doorkit::DoorSettings::kSize; ++i) EXPECT_EQ(tests[i], door[i]) << i;
}

TEST(KitTables, TheKitsTestsReplaceTheMessagesTheDoorReplacesAsItDoes) {
  testing::CallHarness call;
  call.RunKit([](doorkit::DoorKit& kit) {
    // The kit as the kit's tests start it, then the same kit given the door's own table
    // and the door's own replacements.
    const doorkit::DoorMessages as_tested = kit.messages();
    const doorkit::DoorMessages door =
        BuildDoorMessages({"Jane Doe", "", "38400 Baud", "1", "1", "60"}, 0);
    for (int i = 1; i <= doorkit::DoorMessages::kSize; ++i) kit.SetDoorMessage(i, door[i]);
    ReplaceStartUpMessages(kit);
    for (int i = 1; i <= doorkit::DoorMessages::kSize; ++i) {
      EXPECT_EQ(as_tested[i], kit.messages()[i]) << i;
    }
  });
}

}  // namespace
}  // namespace hgp::startup
