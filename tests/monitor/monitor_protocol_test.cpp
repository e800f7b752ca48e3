// The monitor protocol as bytes: the greeting lines each way, messages read back in any
// pieces, and frames that bring a monitor's copy of the screen to the door's, cell for
// cell, in as few bytes as the runs allow.
#include "monitor/monitor_protocol.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace hgp::monitor {
namespace {

// The parser takes the line without its newline, whereas GreetingLine writes one. Version 0, a
// version that is no number and a missing purpose all make the line no greeting at all.
TEST(MonitorGreetings, TheMonitorsLineAsTheDoorReadsIt) {
  struct Case {
    const char* line;
    std::optional<MonitorGreeting> expected;
  };
  const Case cases[] = {
      {"HGPMON 1 attach shell", MonitorGreeting{1, Purpose::kAttach, true}},
      {"HGPMON 1 attach", MonitorGreeting{1, Purpose::kAttach, false}},
      {"HGPMON 1 list", MonitorGreeting{1, Purpose::kList, false}},
      // A later version's words are not this one's to judge: its version is what counts.
      {"HGPMON 7 watch colour shell", MonitorGreeting{7, Purpose::kAttach, true}},
      {"HGPMON 1 watch", std::nullopt},
      {"HGPMON x attach", std::nullopt},
      {"HGPMON 0 attach", std::nullopt},
      {"HGPMON 1", std::nullopt},
      {"GET / HTTP/1.1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<MonitorGreeting> parsed = ParseMonitorGreeting(c.line);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->version, c.expected->version);
    EXPECT_EQ(parsed->can_run_shell, c.expected->can_run_shell);
    // For a later version the purpose is left unchecked, since its words may mean something
    // unknown here. The version itself still has to come through, so that the door can name it in
    // its refusal.
    if (parsed->version == kProtocolVersion) {
      EXPECT_EQ(parsed->purpose, c.expected->purpose);
    }
  }
  EXPECT_EQ(GreetingLine(MonitorGreeting{1, Purpose::kAttach, true}), "HGPMON 1 attach shell\n");
  EXPECT_EQ(GreetingLine(MonitorGreeting{1, Purpose::kList, false}), "HGPMON 1 list\n");
}

TEST(MonitorGreetings, TheDoorsAnswerAndItsRefusalReadByAnyVersion) {
  EXPECT_EQ(GreetingLine(DoorGreeting{}), "HGPMON 1 ok\n");
  const std::string refusal = GreetingLine(DoorGreeting{1, false, VersionRefusal(2)});
  EXPECT_EQ(refusal,
            "HGPMON 1 refused this call speaks monitor protocol 1 and the monitor 2: watch it "
            "with the haggleport that runs it\n");
  // The line a door of another version sends reads the same way.
  const std::optional<DoorGreeting> later = ParseDoorGreeting("HGPMON 3 refused too old, sorry");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->version, 3);
  EXPECT_FALSE(later->accepted);
  // The reason is the whole rest of the line after "refused", with its spaces and comma, and not
  // just the next word.
  EXPECT_EQ(later->refusal, "too old, sorry");
  // A reason never breaks the line, nor makes it longer than a greeting may be.
  const std::string long_reason =
      GreetingLine(DoorGreeting{1, false, "a\nb" + std::string(400, 'x')});
  // The reason is 403 characters long and is cut so that the line, newline included, has exactly
  // the permitted length. The newline inside it must go as well, or a reader would take the
  // refusal to end after "a".
  EXPECT_EQ(long_reason.size(), kLongestGreeting);
  EXPECT_EQ(long_reason.find('\n'), long_reason.size() - 1);
  EXPECT_FALSE(ParseDoorGreeting("HGPMON 1 maybe"));
  EXPECT_FALSE(ParseDoorGreeting("SSH-2.0-OpenSSH"));
}

TEST(MonitorMessages, ReadBackWholeOrInAnyPieces) {
  const std::vector<Message> sent = {
      {MessageType::kKeys,
       "\x1b"
       "c"},
      {MessageType::kShellEnded, ""},
      {MessageType::kFrame, std::string(kLongestPayload, '\xC4')},
      {MessageType::kBye, "sysop hang-up"},
  };
  // The greeting and the messages share one stream, so the reader has to switch from text to
  // messages exactly after the newline.
  std::string bytes = "HGPMON 1 ok\n";
  for (const Message& message : sent) bytes += EncodeMessage(message.type, message.payload);
  // The sizes run 1, 4, 13, 40, 121 and so on. Single bytes split every message head, while larger
  // pieces hold the end of one message and the start of another.
  for (size_t piece = 1; piece <= bytes.size(); piece = piece * 3 + 1) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    MessageReader reader;
    std::optional<std::string> line;
    std::vector<Message> read;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      reader.Feed(std::string_view(bytes).substr(at, piece));
      if (!line) line = reader.TakeLine();
      // Until the greeting is complete, nothing may be read as a message. After that a single
      // piece can finish several messages, which is why they are taken in a loop.
      if (!line) continue;
      while (std::optional<Message> message = reader.TakeMessage()) read.push_back(*message);
    }
    EXPECT_EQ(line, "HGPMON 1 ok");
    EXPECT_EQ(read, sent);
    EXPECT_FALSE(reader.broken());
    // Nothing may remain once the last message is out; a leftover byte would be read as the head
    // of the next one.
    EXPECT_EQ(reader.buffered(), 0u);
  }
}

TEST(MonitorMessages, WhatNoVersionSendsBreaksTheReader) {
  struct Case {
    const char* name;
    // Built with explicit lengths where the bytes include a zero, which would otherwise end the
    // string early.
    std::string bytes;
    bool line_first;
  };
  const Case cases[] = {
      {"a greeting line without end", std::string(kLongestGreeting, 'H'), true},
      {"an unknown type", std::string("Q\x01\x00x", 4), false},
      {"a payload too long", std::string("K\x01\x20", 3), false},  // 8193 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageReader reader;
    // A message starts with its type and a two-byte length, low byte first: 0x01 and 0x20 give 1 +
    // 32 * 256 = 8193. That case holds no payload at all, so the head alone must be enough to
    // refuse it.
    reader.Feed(c.bytes);
    if (c.line_first) {
      EXPECT_FALSE(reader.TakeLine());
    } else {
      EXPECT_FALSE(reader.TakeMessage());
    }
    EXPECT_TRUE(reader.broken());
    // A broken reader stays broken. Once the lengths cannot be relied on, there is no telling
    // where the next message would begin.
    EXPECT_FALSE(reader.TakeMessage());
  }
  // Exactly the longest payload is still a message.
  MessageReader reader;
  // The encoder cuts a payload that is too long and does not split it: the ten extra bytes are
  // dropped, and the result is one message the reader accepts.
  reader.Feed(EncodeMessage(MessageType::kKeys, std::string(kLongestPayload + 10, 'k')));
  std::optional<Message> cut = reader.TakeMessage();
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->payload.size(), kLongestPayload);
}

TEST(MonitorMessages, InfoAndRoleRoundTrip) {
  // The negative value checks that the sign of the seconds left survives, as time can run out
  // during a call.
  const CallInfo info{4711, -5, 3725, "/sbbs/node2", "Jane Doe"};
  EXPECT_EQ(DecodeCallInfo(EncodeCallInfo(info)), info);
  const std::string encoded = EncodeCallInfo(info);
  // A single missing byte must make decoding fail and not yield a shortened name.
  EXPECT_FALSE(DecodeCallInfo(encoded.substr(0, encoded.size() - 1)));
  const Role role{false, 3, 1, 2};
  EXPECT_EQ(DecodeRole(EncodeRole(role)), role);
  EXPECT_FALSE(DecodeRole("\x01\x02"));
}

// The frame for one change to a blank screen, as bytes after the flags and cursor.
struct FrameCase {
  const char* name;
  std::function<void(platform::LocalScreen&)> change;
  std::string runs;  // the runs the frame holds
};

// A run is row, column and count, followed by two bytes for each cell. A new run therefore costs 3
// bytes before its cells, while carrying one unchanged cell along costs 2 and carrying two costs
// 4. This is why a gap of one is bridged and a gap of two is not.
TEST(MonitorFrames, OnlyTheCellsThatChangedInRunsAcrossGapsOfOne) {
  auto cell = [](char c, uint8_t attribute) {
    return std::string{c, static_cast<char>(attribute)};
  };
  // What an untouched cell of a new screen holds; it turns up in the expected bytes where a run
  // crosses a gap.
  const std::string blank = cell(' ', 7);
  const FrameCase cases[] = {
      {"one cell", [](platform::LocalScreen& s) { s.Put(3, 10, 'A', 0x1E); },
       std::string("\x03\x0A\x01", 3) + cell('A', 0x1E)},
      {"a gap of one joins the run",
       [](platform::LocalScreen& s) {
         s.Put(1, 1, 'a', 7);
         s.Put(1, 3, 'c', 7);
       },
       std::string("\x01\x01\x03", 3) + cell('a', 7) + blank + cell('c', 7)},
      {"a gap of two starts a new run",
       [](platform::LocalScreen& s) {
         s.Put(1, 1, 'a', 7);
         s.Put(1, 4, 'd', 7);
       },
       std::string("\x01\x01\x01", 3) + cell('a', 7) + std::string("\x01\x04\x01", 3) +
           cell('d', 7)},
      {"the colour alone", [](platform::LocalScreen& s) { s.Put(25, 80, ' ', 0x1B); },
       std::string("\x19\x50\x01", 3) + cell(' ', 0x1B)},
      {"a row's last cell and the next row's first are two runs",
       [](platform::LocalScreen& s) {
         s.Put(24, 80, 'x', 7);
         s.Put(25, 1, 'y', 7);
       },
       std::string("\x18\x50\x01", 3) + cell('x', 7) + std::string("\x19\x01\x01", 3) +
           cell('y', 7)},
      {"the cursor alone", [](platform::LocalScreen& s) { s.SetCursor(12, 40); }, ""},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LocalScreen door, copy;
    c.change(door);
    const std::string frame = EncodeFrame(copy, door, FrameKind::kChanges);
    // Has to stop the test, since the lines below index the first three bytes.
    ASSERT_GE(frame.size(), 3u);
    EXPECT_EQ(frame[0], 0) << "not a whole screen";
    EXPECT_EQ(frame[1], static_cast<char>(door.cursor_row()));
    EXPECT_EQ(frame[2], static_cast<char>(door.cursor_column()));
    EXPECT_EQ(frame.substr(3), c.runs);
    // Encoding also brings the copy level with the door's screen. The same call again thus finds
    // no difference and gives an empty string, not a frame with only a cursor.
    EXPECT_EQ(EncodeFrame(copy, door, FrameKind::kChanges), "") << "nothing changed since";
  }
}

// Every cell and the cursor of two screens.
void ExpectSameScreens(const platform::LocalScreen& monitor, const platform::LocalScreen& door) {
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    for (int column = 1; column <= platform::LocalScreen::kColumns; ++column) {
      // Stops at the first cell that differs; otherwise one misplaced run could report up to 2000
      // failures.
      ASSERT_EQ(monitor.At(row, column), door.At(row, column)) << row << "," << column;
    }
  }
  EXPECT_EQ(monitor.cursor_row(), door.cursor_row());
  EXPECT_EQ(monitor.cursor_column(), door.cursor_column());
}

TEST(MonitorFrames, AMonitorKeepsTheDoorsScreenCellForCell) {
  // A fixed seed, so that a failing round can be repeated.
  std::mt19937 random(13);
  // The door's screen is the original, door_copy is the sender's record of what it has sent, and
  // monitor is rebuilt from the frames alone. An error in that record would show up as a
  // difference in a later round.
  platform::LocalScreen door, door_copy, monitor;
  ASSERT_TRUE(ApplyFrame(EncodeFrame(door_copy, door, FrameKind::kWholeScreen), monitor));
  ExpectSameScreens(monitor, door);
  for (int round = 0; round < 300; ++round) {
    // A few cells anywhere, a scroll now and then, a moved cursor: any change a screen sees.
    const int changes = static_cast<int>(random() % 40);
    for (int change = 0; change < changes; ++change) {
      door.Put(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1,
               static_cast<uint8_t>(random()), static_cast<uint8_t>(random()));
    }
    // Moves rows 1 to 23 up by one, which changes many cells at once and leaves the last two rows
    // alone.
    if (round % 7 == 0) door.Scroll(platform::ScrollDirection::kUp, {1, 1, 23, 80}, 1, 0x07);
    door.SetCursor(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1);
    // Rounds 49, 99 and so on send a whole screen, to check that changes carry on correctly after
    // one.
    const FrameKind kind = round % 50 == 49 ? FrameKind::kWholeScreen : FrameKind::kChanges;
    const std::string frame = EncodeFrame(door_copy, door, kind);
    ASSERT_LE(frame.size(), kLongestPayload);
    // A round may change nothing, not even the cursor. The empty result then means there is
    // nothing to send, and it is not a frame that could be applied.
    if (!frame.empty()) {
      ASSERT_TRUE(ApplyFrame(frame, monitor));
    }
    ExpectSameScreens(monitor, door);
  }
  // A whole screen is 25 runs of 80 cells, and fits one message.
  const std::string whole = EncodeFrame(door_copy, door, FrameKind::kWholeScreen);
  // The head is 3 bytes for the flags and the cursor; each row adds 3 for its run and 2 * 80 for
  // its cells, which makes 4078 bytes in all.
  EXPECT_EQ(whole.size(), 3u + 25u * (3u + 160u));
  EXPECT_EQ(whole[0], 1);
}

// Each payload breaks one rule of the layout: flags, cursor row and column, then runs. In "past
// column 80" a run of two cells starts at column 0x50, which is 80, and would end at 81. In "a run
// cut short" two cells need four bytes and only three are there.
TEST(MonitorFrames, AFrameNoDoorSendsIsRefused) {
  struct Case {
    const char* name;
    // Given with explicit lengths, as the zero bytes inside are part of what is tested.
    std::string payload;
  };
  const Case cases[] = {
      {"no cursor", std::string("\x00\x01", 2)},
      {"row 0", std::string("\x00\x01\x01\x00\x01\x01 \x07", 8)},
      {"row 26", std::string("\x00\x01\x01\x1A\x01\x01 \x07", 8)},
      {"column 0", std::string("\x00\x01\x01\x01\x00\x01 \x07", 8)},
      {"past column 80", std::string("\x00\x01\x01\x01\x50\x02 \x07 \x07", 10)},
      {"no cells", std::string("\x00\x01\x01\x01\x01\x00", 6)},
      {"a run cut short", std::string("\x00\x01\x01\x01\x01\x02 \x07 ", 9)},
      {"a run's head cut short", std::string("\x00\x01\x01\x01\x01", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::LocalScreen monitor;
    EXPECT_FALSE(ApplyFrame(c.payload, monitor));
  }
}

}  // namespace
}  // namespace hgp::monitor
