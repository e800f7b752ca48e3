// The sysop's status rows and the kit's start-up: what DoorInit leaves behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/doorkit/call_harness.hpp"

namespace hgp::doorkit {
namespace {

using hgp::testing::CallHarness;

// The two banners share row 24, so the kit's is read first and the door's only after ClearScreen
// has redrawn the area.
TEST(StatusAreaTest, LayoutOnALine) {
  CallHarness call;
  std::string kit_banner, row24, row25;
  uint8_t colour = 0;
  call.RunKit([&](DoorKit& kit) {
    kit_banner = call.screen().RowText(24);
    kit.ClearScreen();  // the door's own banner shows from the next full redraw
    row24 = call.screen().RowText(24);
    row25 = call.screen().RowText(25);
    colour = call.screen().At(25, 1).attribute;
  });
  // RowText counts from 0 and the screen's columns from 1, so offset 65 is column 66.
  EXPECT_EQ(kit_banner.substr(65, 7), " (ANSI)");
  EXPECT_EQ(kit_banner.substr(73, 6), " (DOS)");
  EXPECT_EQ(row24.substr(0, 18), " Haggleport V1.41 ");
  EXPECT_EQ(row25.substr(1, 8), "Jane Doe");
  EXPECT_EQ(row25.substr(41, 10), "38400 Baud");
  EXPECT_EQ(row25.substr(71, 8), " 60 min.");
  // Light cyan on blue, 1 * 16 + 11.
  EXPECT_EQ(colour, 0x1B);
}

// The mode takes the ten cells that hold the speed on a line.
TEST(StatusAreaTest, ALocalCallShowsLocalMode) {
  CallHarness::Options local;
  local.port_text = "0";
  CallHarness call(local);
  std::string row25;
  call.RunKit([&](DoorKit&) { row25 = call.screen().RowText(25); });
  EXPECT_EQ(row25.substr(41, 10), "Local Mode");
}

// The notice has 14 characters, and (80 - 14) / 2 = 33 is its first column, which leaves 32 blanks
// before it. Hiding the status area stops its own rows from being drawn, not a notice.
TEST(StatusAreaTest, NoticesAreCentredAndShownEvenWithoutTheArea) {
  CallHarness call;
  call.tune_tables = [](DoorMessages&, DoorSettings& settings) {
    settings[setting::kStatusAreaShown] = 0;
  };
  std::string row24, row25;
  call.RunKit([&](DoorKit& kit) {
    row24 = call.Row(24);
    kit.StatusNotice(" Hanging Up...");
    row25 = call.Row(25);
  });
  EXPECT_EQ(row24, "");  // no status area drawn
  EXPECT_EQ(row25, std::string(32, ' ') + " Hanging Up...");
}

// Here (80 - 80) / 2 gives 0, while columns start at 1, so the start has to be held at the first
// column for all 80 characters to show.
TEST(StatusAreaTest, ANoticeAsWideAsTheRowStartsAtItsFirstColumn) {
  CallHarness call;
  std::string row25;
  call.RunKit([&](DoorKit& kit) {
    kit.StatusNotice(std::string(80, 'N'));
    row25 = call.Row(25);
  });
  EXPECT_EQ(row25, std::string(80, 'N'));
}

// The door's window now takes row 24, where the banner would be, and the caller's name must still
// be in row 25 after a full redraw.
TEST(StatusAreaTest, AWindowToRow24LeavesNoBannerRow) {
  CallHarness call;
  call.tune_tables = [](DoorMessages&, DoorSettings& settings) {
    settings[setting::kWindowBottom] = 24;
  };
  std::string row25;
  call.RunKit([&](DoorKit& kit) {
    kit.ClearScreen();
    row25 = call.Row(25);
  });
  EXPECT_EQ(row25.substr(1, 8), "Jane Doe");
}

TEST(DoorInitTest, BannerLabelsAndDriverModes) {
  EXPECT_EQ(EmulationLabel("1"), " (ANSI)");
  EXPECT_EQ(MultitaskerLabel(0), " (DOS)");
  EXPECT_EQ(MultitaskerLabel(5), "(OS/2)");
  EXPECT_EQ(DetectMultitasker(), 0);

  // Port text that is no number counts as port 0, a local call. Any port but a local one opens the
  // line.
  for (const auto& [port, mode, local] :
       {std::tuple{"0", DriverMode::kLocal, true}, std::tuple{"2", DriverMode::kDirect, false},
        std::tuple{"junk", DriverMode::kLocal, true}}) {
    CallHarness::Options options;
    options.port_text = port;
    CallHarness call(options);
    // Starts at a mode that no case expects, and seen_local at the opposite of its answer, so a
    // body that never ran cannot pass.
    DriverMode seen = DriverMode::kFossil;
    bool seen_local = !local;
    std::string speed;
    call.RunKit([&](DoorKit& kit) {
      seen = kit.driver_mode();
      seen_local = kit.local_mode();
      speed = kit.messages()[message::kSpeed];
    });
    EXPECT_EQ(seen, mode) << port;
    EXPECT_EQ(seen_local, local) << port;
    EXPECT_EQ(speed, "38400 Baud") << port;  // never " (Fossil)": no FOSSIL answers
    EXPECT_EQ(call.line_opened(), !local) << port;
  }
}

// A drop file may hold any number. Beyond what the kit computes with, a port is a local
// call and a number of minutes a call over at once or one that never runs out.
TEST(DoorInitTest, NumbersBeyondTheKitsRangeAreOnlyLocalCallsAndShortOrLongCalls) {
  // One drop file's port and minutes as text, whether the call is then local, and whether its time
  // is up at once.
  struct Case {
    const char* port;
    const char* minutes;
    bool local;
    bool ends_at_once;
  };
  // -35791395 minutes is the first count whose seconds, -2147483700, fall below what 32 bits hold;
  // if they wrapped round, a spent call would seem to have years left. "&H2" is hexadecimal for
  // port 2, so it is a line and not a local call.
  const Case cases[] = {
      {"-1", "60", true, false},           {"-2147483648", "60", true, false},
      {"-99999999999", "60", true, false}, {"&H2", "60", false, false},
      {"99999999999", "60", false, false}, {"1", "-35791395", false, true},
      {"1", "-2147483648", false, true},   {"1", "-99999999999", false, true},
      {"1", "&HFFFFFFFFFF", false, false}, {"1", "99999999999", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port ") + c.port + ", minutes " + c.minutes);
    CallHarness::Options options;
    options.port_text = c.port;
    options.minutes_left = c.minutes;
    CallHarness call(options);
    // Begins at the wrong answer, so only the kit's own value can satisfy the check below.
    bool local = !c.local;
    int32_t remaining = 0;
    const ExitReason reason = call.RunKit([&](DoorKit& kit) {
      local = kit.local_mode();
      kit.PollKey();  // the clock runs once more, a second later
      remaining = kit.RemainingSeconds();
    });
    EXPECT_EQ(call.line_opened(), !c.local);
    if (c.ends_at_once) {
      // The time limit can end the call before the body has set its results, so `local` and
      // `remaining` are not looked at for these cases.
      EXPECT_EQ(reason, ExitReason::kTimeLimit);
      continue;
    }
    EXPECT_EQ(reason, ExitReason::kNormal);
    EXPECT_EQ(local, c.local);
    // The rows with 60 minutes are there for their port. The others that go on hold huge counts,
    // which must come out as a large positive time and not wrap to a small or negative one.
    if (std::string_view(c.minutes) != "60") {
      EXPECT_GT(remaining, 365 * 24 * 3600) << "a year and more is left";
    }
  }
}

}  // namespace
}  // namespace hgp::doorkit
