/*
 * Runs the drop-file reader against files held in memory and checks the caller record or the error
 * it gives back. A test usually builds a file as a list of lines, stores it in a FakeDisk under
 * its upper-cased path, and reads it through the two callbacks the disk hands to the reader, one
 * for what lies at a path and one for its first bytes. CallerOf then takes the record out of the
 * result, or fails the test when there is an error instead. The real files of the corpus take the
 * same way after SplitLines has cut them into lines. FakeDisk also notes which paths and byte
 * limits it was asked for, so tests can check what the reader did as well as what it returned.
 */
#include "startup/drop_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/text.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::startup {
namespace {

using Lines = std::vector<std::string>;
using Reason = DropFileError::Reason;

// Splits at CR LF or a lone LF, as the files layer hands drop files over.
Lines SplitLines(const std::string& bytes) {
  Lines lines;
  // A newline at the very end of the file adds no empty line after it: "a\r\nb\n" gives "a" and
  // "b", and empty input gives no lines at all. An empty line in the middle is kept, since the
  // line numbers of the fields depend on it.
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a newline still counts. Start then becomes one past the size, which ends
    // the loop.
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    // Takes off one CR at most, and only right before the LF, so a CR elsewhere stays part of its
    // line. The test against start keeps an empty line from looking at the byte before it, which
    // for the first line would lie outside the string.
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    lines.push_back(bytes.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

// Drop files by their DOS path, exactly as the reader must ask for them, held as lines
// and handed over with CR LF after each.
struct FakeDisk {
  // Keys must be upper-cased as the reader asks for them. A file stored under a lower-case key is
  // not found.
  std::map<std::string, Lines> files;
  // Grows with each question and is not cleared, so a test that compares the whole list uses a
  // fresh disk for each case.
  std::vector<std::string> asked;
  std::vector<size_t> limits;  // of every read, in bytes

  // The callback holds a pointer to this disk, as the one from Read does. The disk must therefore
  // outlive both and must not be copied or moved while they are in use.
  KindAtPath KindAt() {
    return [this](std::string_view path) {
      asked.emplace_back(path);
      return files.contains(std::string(path)) ? platform::EntryKind::kFile
                                               : platform::EntryKind::kNone;
    };
  }
  ReadHead Read() {
    return [this](std::string_view path, size_t limit) {
      limits.push_back(limit);
      std::string bytes;
      // Using at() makes a read of a path that is not stored throw, so it cannot pass for an empty
      // file. CR LF is added after each line whatever the real file had, the last line included.
      for (const std::string& line : files.at(std::string(path))) bytes += line + "\r\n";
      // Cuts at the limit like a read of the head of a file, even in the middle of a line.
      return bytes.substr(0, limit);
    };
  }
  DropFileResult ReadDropFile(std::string_view tail) {
    // The qualification is needed: inside the struct the plain name finds this member, which takes
    // one argument and hides the free function.
    return startup::ReadDropFile(tail, KindAt(), Read());
  }
};

// A DOOR.SYS of `count` lines: line N reads "L<N>" unless `set` says otherwise.
Lines DoorSys(size_t count, const std::map<size_t, std::string>& set = {}) {
  Lines lines;
  for (size_t n = 1; n <= count; ++n) {
    auto found = set.find(n);
    lines.push_back(found != set.end() ? found->second : "L" + std::to_string(n));
  }
  return lines;
}

// Returns a reference into result, so result must live as long as the reference is used. With a
// temporary, use the field in the same expression or copy the record.
const call::CallerRecord& CallerOf(const DropFileResult& result) {
  if (const auto* error = std::get_if<DropFileError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << DescribeDropFileError(*error);
    // After an error the test has already failed, but the caller still needs a record to look at.
    // It is static so that the returned reference stays valid.
    static const call::CallerRecord kNone;
    return kNone;
  }
  return std::get<DropFileReading>(result).caller;
}

// One corpus file with the record expected from it. The table fills the fields by position and the
// last six are all strings, so two values swapped by mistake would still compile.
struct RealFileCase {
  std::string file;  // under tests/corpus/dropfiles
  std::string tail;
  call::DropFileFormat kind;
  std::string port, baud, name, alias, security, minutes;
};

TEST(DropFile, ReadsTheRealDropFilesOfBoards) {
  const RealFileCase cases[] = {
      {"cycon-odyssey_1994_DOOR.SYS", "C:\\BBS\\DOOR.SYS", call::DropFileFormat::kDoorSys, "0",
       "0 Baud", "Corporal Clegg", "Corporal Clegg", "255", "32756"},
      {"demoscene_mystic_DOOR.SYS", "C:\\MYSTIC\\TEMP1\\DOOR.SYS", call::DropFileFormat::kDoorSys,
       "1", "38400 Baud", "Dexter Cellfish", "dexter", "255", "999"},
      {"enigma_generated_DOOR.SYS", "/srv/enigma/drop/node3/DOOR.SYS",
       call::DropFileFormat::kDoorSys, "1", "57600 Baud", "Corporal Clegg", "clegg", "30", "256"},
      // Mixed CR LF and LF endings, hand-edited past line 32.
      {"space-ace_DOOR.SYS", "door.sys", call::DropFileFormat::kDoorSys, "0", "38400 Baud",
       "Bean Zilla", "Sysop", "99", "452"},
      // 31 lines, two blank ones and the sysop's ';' notes: no alias, so the name.
      {"EDandD_DOOR.SYS", "C:\\EDANDD\\DOOR.SYS", call::DropFileFormat::kDoorSys, "0", "0 Baud",
       "John Stephenson", "John Stephenson", "100", "1440"},
      // 31 lines with LF alone, and "COM4" without its colon.
      {"roo_DOOR.SYS", "/home/bbs/roo/door.sys", call::DropFileFormat::kDoorSys, "4", "19200 Baud",
       "Frank Boyd", "Frank Boyd", "9", "998"},
      {"handmade_remote_EZYDROP.SEC", "C:\\EZY\\EZYDROP.SEC", call::DropFileFormat::kEzydropSec,
       "2", "2400", "Mary-Ann O'Brien", "MaryAnn", "100", "45"},
      {"handmade_local_EZYDROP.SEC", "C:\\EZY\\EZYDROP.SEC", call::DropFileFormat::kEzydropSec, "0",
       "0", "Sysop Name", "The Sysop", "65535", "999"},
      // DOOR32.SYS: comm type 2 is a remote call (the line is chosen from the handle).
      {"enigma_generated_door32.sys", "/srv/enigma/drop/node3/door32.sys",
       call::DropFileFormat::kDoor32Sys, "1", "115200 Baud", "Corporal Clegg", "clegg", "30",
       "546"},
      {"synchronet_format_DOOR32.SYS", "/sbbs/node2/DOOR32.SYS", call::DropFileFormat::kDoor32Sys,
       "1", "38400 Baud", "Jane Doe", "Jane", "50", "60"},
      {"mystic110_format_door32.sys", "/mystic/temp1/door32.sys", call::DropFileFormat::kDoor32Sys,
       "1", "38400 Baud", "Dexter Cellfish", "dexter", "255", "999"},
      {"talisman_ec2game_door32.sys", "/bbs/node1/door32.sys", call::DropFileFormat::kDoor32Sys,
       "1", "38400 Baud", "Mason Green", "Zzzzrrr", "100", "90"},
      // DORINFOx.DEF carries no alias: the name stands for both. ENiGMA writes the first
      // word of the user name twice.
      {"enigma_generated_DORINFO3.DEF", "/srv/enigma/drop/node3/DORINFO3.DEF",
       call::DropFileFormat::kDorinfoDef, "1", "57600", "Clegg Clegg", "Clegg Clegg", "30", "546"},
      {"synchronet_format_DORINFO1.DEF", "/sbbs/node2/dorinfo1.def",
       call::DropFileFormat::kDorinfoDef, "1", "38400 BAUD,N,8,1", "Jane", "Jane", "50", "60"},
      {"mystic110_format_DORINFO1.DEF", "/mystic/temp1/DORINFO1.DEF",
       call::DropFileFormat::kDorinfoDef, "1", "38400 BAUD,N,8,1", "Dexter", "Dexter", "255",
       "999"},
      {"jezebel_DORINFO1.DEF", "C:\\RA\\DORINFO1.DEF", call::DropFileFormat::kDorinfoDef, "2",
       "38400 BAUD,N,8,1", "Jason Kessler", "Jason Kessler", "10", "60"},
      // CHAIN.TXT: the seconds of line 16 in whole minutes, rounded down.
      {"wwiv_dominion_1990_CHAIN.TXT", "C:\\WWIV\\CHAIN.TXT", call::DropFileFormat::kChainTxt, "1",
       "2400 Baud", "Mark S. Atkinson", "ANTONIN ARTAUD", "90", "37"},
      {"synchronet_format_CHAIN.TXT", "/sbbs/node2/chain.txt", call::DropFileFormat::kChainTxt, "1",
       "38400 Baud", "Jane Doe", "JANE", "50", "60"},
      {"mystic110_format_CHAIN.TXT", "/mystic/temp1/CHAIN.TXT", call::DropFileFormat::kChainTxt,
       "1", "38400 Baud", "Dexter Cellfish", "dexter", "255", "999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto bytes =
        testing::ReadFileBytes(std::filesystem::path(HGP_CORPUS_DIR) / "dropfiles" / c.file);
    FakeDisk disk;
    // The file is stored under the path made from the tail, not under its corpus name, so the
    // reader recognises it by the name the board would have given it. Mixed line endings are
    // evened out here, since the disk joins the lines again with CR LF.
    disk.files[DropFilePathFromTail(c.tail)] = SplitLines(bytes);
    const DropFileResult result = disk.ReadDropFile(c.tail);
    const call::CallerRecord& caller = CallerOf(result);
    EXPECT_EQ(caller.DropFileKind, c.kind);
    EXPECT_EQ(caller.PortText, c.port);
    EXPECT_EQ(caller.BaudText, c.baud);
    EXPECT_EQ(caller.CallerName, c.name);
    EXPECT_EQ(caller.Alias, c.alias);
    EXPECT_EQ(caller.SecurityLevel, c.security);
    EXPECT_EQ(caller.MinutesLeft, c.minutes);
    // From here on the expected values are the same for each file in the table, whichever of the
    // five kinds it is, so they are not part of the cases.
    EXPECT_EQ(caller.EmulationText, "1");
    EXPECT_EQ(caller.Location, "");
    EXPECT_EQ(caller.CallerNumber, "");
    EXPECT_FALSE(caller.SysopMode);
  }
}

// Every real file cut short after each of its lines: a refusal before the minutes line,
// a whole record from there on, never anything in between.
TEST(DropFile, RealFilesCutShortAreRefusedOrReadWhole) {
  // Pairs each file with the number, counted from 1, of the line that holds the time left. It
  // belongs to the kind and not to the file: 19 for DOOR.SYS, 8 for EZYDROP.SEC, 9 for DOOR32.SYS,
  // 12 for DORINFOx.DEF and 16 for CHAIN.TXT.
  const std::pair<std::string, size_t> files[] = {
      {"cycon-odyssey_1994_DOOR.SYS", 19},
      {"demoscene_mystic_DOOR.SYS", 19},
      {"space-ace_DOOR.SYS", 19},
      {"EDandD_DOOR.SYS", 19},
      {"roo_DOOR.SYS", 19},
      {"enigma_generated_DOOR.SYS", 19},
      {"handmade_remote_EZYDROP.SEC", 8},
      {"handmade_local_EZYDROP.SEC", 8},
      {"enigma_generated_door32.sys", 9},
      {"talisman_ec2game_door32.sys", 9},
      {"enigma_generated_DORINFO3.DEF", 12},
      {"jezebel_DORINFO1.DEF", 12},
      {"wwiv_dominion_1990_CHAIN.TXT", 16},
      {"mystic110_format_CHAIN.TXT", 16},
  };
  for (const auto& [file, minutes_line] : files) {
    const Lines whole = SplitLines(
        testing::ReadFileBytes(std::filesystem::path(HGP_CORPUS_DIR) / "dropfiles" / file));
    // The corpus's names begin with where each file came from; its kind follows.
    const std::string path = platform::UpperCase(file.substr(file.rfind('_') + 1));
    // Runs from an empty file to the uncut one, both included. For jezebel_DORINFO1.DEF the cuts
    // to 0 through 11 lines are refused, and from 12 lines on the record is read.
    for (size_t count = 0; count <= whole.size(); ++count) {
      SCOPED_TRACE(file + " cut to " + std::to_string(count) + " lines");
      FakeDisk disk;
      disk.files[path] = Lines(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(count));
      const auto result = disk.ReadDropFile(path);
      if (count < minutes_line) {
        ASSERT_TRUE(std::holds_alternative<DropFileError>(result));
        EXPECT_EQ(std::get<DropFileError>(result).reason, Reason::kTooShort);
        continue;
      }
      const call::CallerRecord& caller = CallerOf(result);
      if (path != "CHAIN.TXT") {
        EXPECT_EQ(caller.MinutesLeft, whole[minutes_line - 1]);
      }
      EXPECT_NE(caller.Alias.find_first_not_of(' '), std::string::npos) << "alias not blank";
    }
  }
}

// A tail of blanks alone counts as no tail. Both give a complete record of a local call, not an
// error, with "No file Name" where the path would be.
TEST(DropFile, WithoutATailTheCallIsLocalWithTheFixedDefaults) {
  for (const std::string tail : {"", "    "}) {
    FakeDisk disk;
    // Copies the record, because the result it lies in is a temporary that is gone after this
    // line.
    const call::CallerRecord caller = CallerOf(disk.ReadDropFile(tail));
    EXPECT_EQ(caller.DropFilePath, "No file Name");
    EXPECT_EQ(caller.DropFileKind, call::DropFileFormat::kNone);
    EXPECT_EQ(caller.CallerName, "Unknown Name");
    EXPECT_EQ(caller.Alias, "Unknown Alias");
    EXPECT_EQ(caller.PortText, "0");
    EXPECT_EQ(caller.BaudText, "0 BAUD,N,8,1");
    EXPECT_EQ(caller.MinutesLeft, "180");
    EXPECT_EQ(caller.SecurityLevel, "65535");
    EXPECT_EQ(caller.EmulationText, "1");
    EXPECT_EQ(caller.Location, "Nowhere");
    EXPECT_TRUE(disk.asked.empty()) << "no file is looked for";
  }
}

TEST(DropFile, PathFromTheTailSkipsLeadingBlanksAndUpperCasesOnlyAsciiLetters) {
  // Blanks at the end are kept, since only leading ones are skipped, and so are blanks inside a
  // path. The bytes 0x84 and 0x94 must come through unchanged: upper-casing by a locale or a code
  // page would ask for another file. The hyphen after them also ends the hex escape, which would
  // otherwise swallow the "d" of "door".
  const std::pair<std::string, std::string> cases[] = {
      {"c:\\bbs\\door.sys", "C:\\BBS\\DOOR.SYS"},
      {"   c:\\bbs\\door.sys", "C:\\BBS\\DOOR.SYS"},
      {"c:\\bbs\\door.sys  ", "C:\\BBS\\DOOR.SYS  "},
      {"/srv/Bbs/node 1/door.sys", "/SRV/BBS/NODE 1/DOOR.SYS"},
      {"\x84\x94-door.sys", "\x84\x94-DOOR.SYS"},
      {"   ", ""},
  };
  for (const auto& [tail, path] : cases) EXPECT_EQ(DropFilePathFromTail(tail), path) << tail;
}

// The file's own name decides ("SEC" before "DOOR"); only a name that holds neither
// leaves it to the directories, as in C:\DOORS\CALLINFO.BBS.
TEST(DropFile, RecognitionGoesByTheFilesOwnNameFirst) {
  // An empty kind means an error is expected, and only then is reason compared. The {} in the
  // other cases is just a filler.
  struct Case {
    std::string tail;
    bool exists;
    std::optional<call::DropFileFormat> kind;  // empty: the error screen
    Reason reason;
  };
  // Two steps settle a name without a kind of its own. C:\BBS\DOORSEC.TXT holds both words, and
  // "SEC" wins; C:\SECURE\DOOR.SYS is settled by its own "DOOR" before the directory is looked at.
  // /SEC/DOORS/DROP has neither word in its name, so the directories decide, again with "SEC"
  // first. DORINFO.DEF lacks the node character before the dot and is not recognised.
  const Case cases[] = {
      {"C:\\BBS\\DOOR.SYS", true, call::DropFileFormat::kDoorSys, {}},
      {"C:\\BBS\\EZYDROP.SEC", true, call::DropFileFormat::kEzydropSec, {}},
      {"C:\\DOORS\\EZYDROP.SEC", true, call::DropFileFormat::kEzydropSec, {}},
      {"C:\\SECURE\\DOOR.SYS", true, call::DropFileFormat::kDoorSys, {}},
      {"/srv/bbs/sections/node1/door.sys", true, call::DropFileFormat::kDoorSys, {}},
      {"/srv/bbs/doors/node1/ezydrop.sec", true, call::DropFileFormat::kEzydropSec, {}},
      {"C:DOOR.SYS", true, call::DropFileFormat::kDoorSys, {}},
      {"C:\\BBS\\DOORSEC.TXT", true, call::DropFileFormat::kEzydropSec, {}},
      {"/SEC/DOORS/DROP", true, call::DropFileFormat::kEzydropSec, {}},
      {"c:\\bbs\\door.sys", true, call::DropFileFormat::kDoorSys, {}},
      {"C:\\DOORS\\CALLINFO.BBS", true, call::DropFileFormat::kDoorSys, {}},
      {"/var/sec/drop", true, call::DropFileFormat::kEzydropSec, {}},
      // The kinds named by their whole name, in either case, wherever they lie.
      {"/srv/enigma/drop/node3/door32.sys", true, call::DropFileFormat::kDoor32Sys, {}},
      {"C:\\SECURE\\DOOR32.SYS", true, call::DropFileFormat::kDoor32Sys, {}},
      {"C:\\RA\\DORINFO1.DEF", true, call::DropFileFormat::kDorinfoDef, {}},
      {"/sbbs/node12/dorinfoc.def", true, call::DropFileFormat::kDorinfoDef, {}},
      {"/sbbs/node16/DORINFO10.DEF", true, call::DropFileFormat::kDorinfoDef, {}},
      {"C:\\DOORS\\CHAIN.TXT", true, call::DropFileFormat::kChainTxt, {}},
      {"/sbbs/node1/chain.txt", true, call::DropFileFormat::kChainTxt, {}},
      {"C:\\BBS\\DORINFO.DEF", true, std::nullopt, Reason::kNotRecognised},
      {"C:\\BBS\\CHAIN.BAK", true, std::nullopt, Reason::kNotRecognised},
      {"C:\\BBS\\CALLINFO.BBS", true, std::nullopt, Reason::kNotRecognised},
      {"C:\\BBS\\DOOR.SYS", false, std::nullopt, Reason::kNotFound},
      {"/nowhere/CALLINFO.BBS", false, std::nullopt, Reason::kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeDisk disk;
    const std::string path = DropFilePathFromTail(c.tail);
    if (c.exists) disk.files[path] = DoorSys(52);
    const DropFileResult result = disk.ReadDropFile(c.tail);
    // Exactly one question, also for a name that is not recognised. A missing CALLINFO.BBS is
    // reported as not found, so its absence counts before its unknown name does.
    ASSERT_EQ(disk.asked, std::vector<std::string>{path}) << "the upper-cased path is looked for";
    if (c.kind) {
      EXPECT_EQ(CallerOf(result).DropFileKind, *c.kind);
      EXPECT_EQ(CallerOf(result).DropFilePath, path);
    } else {
      ASSERT_TRUE(std::holds_alternative<DropFileError>(result));
      EXPECT_EQ(std::get<DropFileError>(result).reason, c.reason);
      EXPECT_EQ(std::get<DropFileError>(result).path, path);
    }
  }
  // Called directly, without DropFilePathFromTail before it, to show that the function does no
  // upper-casing of its own. Other callers must pass a path that is already upper-cased.
  EXPECT_EQ(RecogniseDropFile("C:\\BBS\\CALLINFO.BBS"), call::DropFileFormat::kNotRecognised);
  EXPECT_EQ(RecogniseDropFile("c:\\bbs\\door.sys"), call::DropFileFormat::kNotRecognised)
      << "the words are looked for in the upper-cased path only";
}

TEST(DropFile, DoorSysPortIsTheFourthCharacterOfLineOne) {
  // The port is one character taken by position, not a parsed number: "COM10:" gives "1". A line
  // shorter than four characters gives an empty text, and the file is still read.
  const std::pair<std::string, std::string> cases[] = {
      {"COM2:", "2"}, {"COM0:", "0"}, {"COM10:", "1"},     {"COM4", "4"},
      {"COM", ""},    {"", ""},       {"COM0:STDIO", "0"},
  };
  for (const auto& [line, port] : cases) {
    FakeDisk disk;
    disk.files["DOOR.SYS"] = DoorSys(52, {{1, line}});
    EXPECT_EQ(CallerOf(disk.ReadDropFile("DOOR.SYS")).PortText, port)
        << "line 1 \"" << line << "\"";
  }
}

TEST(DropFile, LineOneNamesTheLineOnlyInTheComZeroForms) {
  using Kind = serial::LineSpec::Kind;
  struct Case {
    std::string line;
    std::optional<Kind> kind;
    int handle;
  };
  // Case does not matter and a blank at the end is allowed, but after SOCKET only digits may
  // follow, which rules out "-0" and "7X". A handle too large for an int names no line at all,
  // unlike the handle in DOOR32.SYS, which is held at the largest value.
  const Case cases[] = {
      {"COM0:STDIO", Kind::kStdio, -1},   {"com0:stdio ", Kind::kStdio, -1},
      {"COM0:SOCKET7", Kind::kSocket, 7}, {"COM0:socket12", Kind::kSocket, 12},
      {"COM0:SOCKET", std::nullopt, 0},   {"COM0:SOCKETX", std::nullopt, 0},
      {"COM0:SOCKET-1", std::nullopt, 0}, {"COM0:SOCKET-0", std::nullopt, 0},
      {"COM0:SOCKET7X", std::nullopt, 0}, {"COM0:SOCKET99999999999", std::nullopt, 0},
      {"COM1:STDIO", std::nullopt, 0},    {"COM1:", std::nullopt, 0},
      {"COM0:", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    FakeDisk disk;
    disk.files["DOOR.SYS"] = DoorSys(52, {{1, c.line}});
    const auto result = disk.ReadDropFile("DOOR.SYS");
    ASSERT_TRUE(std::holds_alternative<DropFileReading>(result));
    const auto& named = std::get<DropFileReading>(result).named_line;
    ASSERT_EQ(named.has_value(), c.kind.has_value());
    if (!named) continue;
    EXPECT_EQ(named->kind, *c.kind);
    if (*c.kind == Kind::kSocket) {
      EXPECT_EQ(named->handle, c.handle);
    }
  }
  // EZYDROP.SEC's port line is a bare number; its first line never names a line.
  FakeDisk disk;
  disk.files["EZYDROP.SEC"] = {"COM0:STDIO", "", "", "NAME", "", "", "", "60"};
  const auto result = disk.ReadDropFile("EZYDROP.SEC");
  EXPECT_FALSE(std::get<DropFileReading>(result).named_line.has_value());
  EXPECT_EQ(std::get<DropFileReading>(result).caller.PortText, "COM0:STDIO");
}

// Compares these two kinds alone. DOOR32.SYS and CHAIN.TXT also show " Baud" after the speed in
// the table of real files, while DORINFOx.DEF does not get it.
TEST(DropFile, SpeedGetsBaudOnlyFromDoorSys) {
  FakeDisk disk;
  disk.files["DOOR.SYS"] = DoorSys(52, {{2, "2400"}});
  disk.files["EZYDROP.SEC"] = {"1", "", "2400", "NAME", "", "", "10", "60", "", "", "ALIAS"};
  EXPECT_EQ(CallerOf(disk.ReadDropFile("DOOR.SYS")).BaudText, "2400 Baud");
  EXPECT_EQ(CallerOf(disk.ReadDropFile("EZYDROP.SEC")).BaudText, "2400");
}

TEST(DropFile, NameIsTrimmedOfOuterBlanksAndCapitalised) {
  // Letters after a blank, an apostrophe or a hyphen become capitals and the others small, so
  // "JOHN" turns into "John". Two blanks between the words stay two, since trimming touches the
  // ends only.
  const std::pair<std::string, std::string> cases[] = {
      {"  JOHN  SMITH ", "John  Smith"},
      {"john smith", "John Smith"},
      {"o'brien-jones jr.", "O'Brien-Jones Jr."},
      {"   SYSOP", "Sysop"},
      {"X", "X"},
  };
  for (const auto& [line, name] : cases) {
    FakeDisk disk;
    disk.files["DOOR.SYS"] = DoorSys(52, {{10, line}});
    disk.files["EZYDROP.SEC"] = {"1", "", "", line, "", "", "", "60"};
    EXPECT_EQ(CallerOf(disk.ReadDropFile("DOOR.SYS")).CallerName, name) << line;
    EXPECT_EQ(CallerOf(disk.ReadDropFile("EZYDROP.SEC")).CallerName, name) << line;
  }
}

TEST(DropFile, AliasIsTakenAsItStandsAndFallsBackToTheName) {
  struct Case {
    std::string what;
    Lines lines;
    std::string alias;
  };
  const Case cases[] = {
      {"alias kept with its blanks and case", DoorSys(52, {{10, "JOE"}, {36, " the KID "}}),
       " the KID "},
      {"blank alias", DoorSys(52, {{10, "JOE BLOGGS"}, {36, "   "}}), "Joe Bloggs"},
      {"empty alias", DoorSys(52, {{10, "JOE BLOGGS"}, {36, ""}}), "Joe Bloggs"},
      {"31 lines", DoorSys(31, {{10, "JOE BLOGGS"}}), "Joe Bloggs"},
      {"ends at the minutes line", DoorSys(19, {{10, "JOE BLOGGS"}}), "Joe Bloggs"},
      {"31 lines padded with blank lines to 52",
       [] {
         Lines lines = DoorSys(31, {{10, "JOE BLOGGS"}});
         lines.resize(52);
         return lines;
       }(),
       "Joe Bloggs"},
      {"31 lines, then the sysop's notes",
       DoorSys(36, {{10, "JOE BLOGGS"}, {32, ""}, {33, ""}, {34, "; notes"}, {36, "; more"}}),
       "Joe Bloggs"},
      {"52 lines with a blank birthdate only",
       DoorSys(52, {{10, "JOE BLOGGS"}, {32, ""}, {36, "joe"}}), "joe"},
      {"52 lines with a blank birthdate and main directory",
       DoorSys(52, {{10, "JOE BLOGGS"}, {32, ""}, {33, "  "}, {36, "joe"}}), "joe"},
      {"36 lines with lines 32 and 33 blank",
       DoorSys(36, {{10, "JOE BLOGGS"}, {32, ""}, {33, ""}, {36, "joe"}}), "joe"},
      {"52 lines with a note on line 36", DoorSys(52, {{10, "JOE BLOGGS"}, {36, ";joe"}}),
       "Joe Bloggs"},
      {"35 lines", DoorSys(35, {{10, "JOE BLOGGS"}}), "Joe Bloggs"},
  };
  for (const auto& c : cases) {
    FakeDisk disk;
    disk.files["DOOR.SYS"] = c.lines;
    EXPECT_EQ(CallerOf(disk.ReadDropFile("DOOR.SYS")).Alias, c.alias) << c.what;
  }
  FakeDisk disk;
  disk.files["EZYDROP.SEC"] = {"1", "", "", "ann lee", "", "", "", "60", "", ""};
  EXPECT_EQ(CallerOf(disk.ReadDropFile("EZYDROP.SEC")).Alias, "Ann Lee") << "no line 11";
}

TEST(DropFile, FileEndingBeforeTheMinutesLeftIsRefused) {
  struct Case {
    std::string path;
    size_t lines;
    bool refused;
  };
  // Each kind is tried on both sides of its limit: one line short of the minutes line is refused,
  // and ending right on it is enough. The two cases of 0 lines are files that exist but are empty,
  // which is too short and not the same as not found.
  const Case cases[] = {
      {"DOOR.SYS", 0, true},       {"DOOR.SYS", 18, true},   {"DOOR.SYS", 19, false},
      {"EZYDROP.SEC", 0, true},    {"EZYDROP.SEC", 7, true}, {"EZYDROP.SEC", 8, false},
      {"DOOR32.SYS", 8, true},     {"DOOR32.SYS", 9, false}, {"DORINFO1.DEF", 11, true},
      {"DORINFO1.DEF", 12, false}, {"CHAIN.TXT", 15, true},  {"CHAIN.TXT", 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " of " + std::to_string(c.lines) + " lines");
    FakeDisk disk;
    // The filler of DoorSys does for each kind, because only the number of lines matters here. A
    // minutes text such as "L19" is not refused for being no number.
    disk.files[c.path] = DoorSys(c.lines);
    const auto result = disk.ReadDropFile(c.path);
    if (c.refused) {
      ASSERT_TRUE(std::holds_alternative<DropFileError>(result));
      EXPECT_EQ(std::get<DropFileError>(result).reason, Reason::kTooShort);
      EXPECT_EQ(std::get<DropFileError>(result).path, c.path);
    } else {
      // An error in place of a record fails the test through ADD_FAILURE inside CallerOf, whose
      // text also says what the error was.
      EXPECT_NO_FATAL_FAILURE(CallerOf(result));
    }
  }
}

TEST(DropFile, MissingAndIgnoredLinesDoNotReachTheRecord) {
  FakeDisk disk;
  // Only the lines up to the minutes: the security level (15) is there, the alias is not.
  disk.files["DOOR.SYS"] = DoorSys(19, {{10, "ANN"}, {11, "Hokksund"}, {20, "NG"}});
  const call::CallerRecord caller = CallerOf(disk.ReadDropFile("DOOR.SYS"));
  EXPECT_EQ(caller.SecurityLevel, "L15");
  EXPECT_EQ(caller.Location, "") << "line 11 is read past";
  EXPECT_EQ(caller.EmulationText, "1");
  EXPECT_EQ(caller.Alias, "Ann");
}

TEST(DropFile, NoCallerNameAnywhereIsRefused) {
  FakeDisk disk;
  disk.files["DOOR.SYS"] = DoorSys(52, {{10, "   "}, {36, " "}});
  const auto result = disk.ReadDropFile("DOOR.SYS");
  ASSERT_TRUE(std::holds_alternative<DropFileError>(result));
  EXPECT_EQ(std::get<DropFileError>(result).reason, Reason::kNoCallerName);

  // A blank name with an alias still carries the call.
  disk.files["DOOR.SYS"] = DoorSys(52, {{10, ""}, {36, "ghost"}});
  EXPECT_EQ(CallerOf(disk.ReadDropFile("DOOR.SYS")).Alias, "ghost");
}

// The fields each of the three later kinds fills, from small files made for the case.
TEST(DropFile, Door32DorinfoAndChainFillTheirFields) {
  struct Case {
    std::string what;
    std::string path;
    Lines lines;
    std::string port, name, alias, minutes;
  };
  const Lines door32 = {"2", "7", "38400", "BBS", "1", "ann lee", "annie", "20", "45", "1", "1"};
  Lines local_door32 = door32;
  local_door32[0] = "0";
  // DORINFOx.DEF with lines 4 (port), 7 and 8 (first and last name) as each case says.
  const auto dorinfo = [](std::string port, std::string first, std::string last) {
    return Lines{"BBS", "JO", "SYSOP", port, "38400 BAUD,N,8,1", "0", first, last,
                 "",    "1",  "20",    "45"};
  };
  // CHAIN.TXT with lines 15 (remote), 16 (seconds) and 21 (com port) as each case says.
  const auto chain = [](std::string remote, std::string seconds, std::string port) {
    Lines lines = DoorSys(30, {{2, "ANNIE"}, {3, "ANN LEE"}, {11, "20"}, {20, "2400"}});
    lines[14] = remote;
    lines[15] = seconds;
    lines[20] = port;
    return lines;
  };
  // For CHAIN.TXT, 2759 seconds are 45 minutes and 59 seconds, so 45, and 3540.99 gives 59.
  // Rounding goes downwards, so -1 second becomes -1 minute and not 0. A number past 32 bits is
  // held at 2147483647, which divided by 60 gives 35791394. Port "0" stands for a local call: a
  // remote caller on com port 0 is therefore given "1", and a local one gets "0" even when the
  // file says port 2.
  const Case cases[] = {
      {"DOOR32.SYS remote", "DOOR32.SYS", door32, "1", "Ann Lee", "annie", "45"},
      {"DOOR32.SYS comm type 0 is local", "DOOR32.SYS", local_door32, "0", "Ann Lee", "annie",
       "45"},
      {"DORINFO names joined", "DORINFO1.DEF", dorinfo("COM2", " ANN ", " LEE "), "2", "Ann Lee",
       "Ann Lee", "45"},
      {"DORINFO one name", "DORINFO1.DEF", dorinfo("COM1", "annie", ""), "1", "Annie", "Annie",
       "45"},
      {"DORINFO local COM0", "DORINFO1.DEF", dorinfo("COM0", "ANN", "LEE"), "0", "Ann Lee",
       "Ann Lee", "45"},
      {"DORINFO a bare 0", "DORINFO1.DEF", dorinfo("0", "ANN", "LEE"), "0", "Ann Lee", "Ann Lee",
       "45"},
      {"CHAIN seconds rounded down", "CHAIN.TXT", chain("1", "2759", "2"), "2", "Ann Lee", "ANNIE",
       "45"},
      {"CHAIN seconds with decimals", "CHAIN.TXT", chain("1", "   3540.99", "1"), "1", "Ann Lee",
       "ANNIE", "59"},
      {"CHAIN under a minute", "CHAIN.TXT", chain("1", "59", "1"), "1", "Ann Lee", "ANNIE", "0"},
      {"CHAIN negative seconds", "CHAIN.TXT", chain("1", "-1", "1"), "1", "Ann Lee", "ANNIE", "-1"},
      {"CHAIN seconds past 32 bits saturate", "CHAIN.TXT", chain("1", "99999999999", "1"), "1",
       "Ann Lee", "ANNIE", "35791394"},
      {"CHAIN remote on com port 0", "CHAIN.TXT", chain("1", "600", "0"), "1", "Ann Lee", "ANNIE",
       "10"},
      {"CHAIN local", "CHAIN.TXT", chain("0", "600", "2"), "0", "Ann Lee", "ANNIE", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDisk disk;
    disk.files[c.path] = c.lines;
    const DropFileResult result = disk.ReadDropFile(c.path);
    const call::CallerRecord& caller = CallerOf(result);
    EXPECT_EQ(caller.PortText, c.port);
    EXPECT_EQ(caller.CallerName, c.name);
    EXPECT_EQ(caller.Alias, c.alias);
    EXPECT_EQ(caller.MinutesLeft, c.minutes);
    EXPECT_EQ(caller.SecurityLevel, "20");
  }
}

// A lone CR inside a line stays inside it: no field moves to another line, so nothing in a
// name can make the following fields (or a record written from them) start anew.
TEST(DropFile, ALoneCrInsideANameMovesNoOtherField) {
  const std::pair<std::string, Lines> files[] = {
      {"DOOR.SYS", DoorSys(36, {{10, "ANN\rLEE"}, {19, "45"}})},
      {"DOOR32.SYS", {"0", "-1", "0", "BBS", "1", "ANN\rLEE", "ann", "20", "45"}},
      {"DORINFO1.DEF",
       {"BBS", "JO", "SYSOP", "COM0", "0", "0", "ANN\rLEE", "X\rY", "", "1", "20", "45"}},
      {"CHAIN.TXT", DoorSys(30, {{3, "ANN\rLEE"}, {15, "0"}, {16, "2700"}})},
  };
  for (const auto& [path, lines] : files) {
    SCOPED_TRACE(path);
    FakeDisk disk;
    disk.files[path] = lines;
    const DropFileResult result = disk.ReadDropFile(path);
    const call::CallerRecord& caller = CallerOf(result);
    EXPECT_EQ(caller.MinutesLeft, "45");
    EXPECT_NE(caller.CallerName.find("\r"), std::string::npos) << "the CR stays in its field";
  }
}

// A DOOR.SYS numbered for node 32 is named DOOR32.SYS too: its COM port on line 1 says
// which layout it has.
TEST(DropFile, ADoorSysNamedForNode32IsReadAsDoorSys) {
  FakeDisk disk;
  disk.files["/BBS/DROPS/DOOR32.SYS"] = DoorSys(52, {{1, "COM1:"}, {10, "ANN LEE"}, {19, "45"}});
  const DropFileResult result = disk.ReadDropFile("/bbs/drops/DOOR32.SYS");
  const call::CallerRecord& caller = CallerOf(result);
  EXPECT_EQ(caller.DropFileKind, call::DropFileFormat::kDoorSys);
  EXPECT_EQ(caller.CallerName, "Ann Lee");
  EXPECT_EQ(caller.MinutesLeft, "45");
  EXPECT_FALSE(std::get<DropFileReading>(result).door32_line.has_value());
}

// DOOR32.SYS gives its comm type and handle as the kit reads numbers, and whether line 4
// names Synchronet, whose socket has its telnet done by the board.
TEST(DropFile, Door32GivesItsCommTypeHandleAndBoard) {
  struct Case {
    Lines head;  // lines 1 to 4
    int32_t comm_type, handle;
    bool telnet_done_by_board;
  };
  // Blanks around a number are ignored, an empty line counts as 0, and a number that is too large
  // is held at INT32_MAX. A handle of -1 is passed on as it is. The board is found in any case and
  // after leading blanks, and further text such as a version may follow its name.
  const Case cases[] = {
      {{"2", "7", "38400", "Synchronet BBS for Linux  Version 3.22a"}, 2, 7, true},
      {{" 2 ", " 12", "38400", "  synchronet"}, 2, 12, true},
      {{"2", "-1", "115200", "Haggle Test BBS"}, 2, -1, false},
      {{"2", "0", "38400", "Mystic 1.10"}, 2, 0, false},
      {{"1", "99999999999", "38400", "X"}, 1, INT32_MAX, false},
      {{"", "", "", ""}, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head[0] + "/" + c.head[1] + "/" + c.head[3]);
    Lines lines = c.head;
    lines.insert(lines.end(), {"1", "ANN", "ann", "20", "45"});
    FakeDisk disk;
    disk.files["DOOR32.SYS"] = lines;
    const auto result = disk.ReadDropFile("DOOR32.SYS");
    ASSERT_TRUE(std::holds_alternative<DropFileReading>(result));
    const auto& line = std::get<DropFileReading>(result).door32_line;
    // Present even when the first four lines are empty, so it tells that the layout was DOOR32.SYS
    // and not that its values are usable.
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->comm_type, c.comm_type);
    EXPECT_EQ(line->handle, c.handle);
    EXPECT_EQ(line->telnet_done_by_board, c.telnet_done_by_board);
  }
}

TEST(DropFile, FailuresOfTheFileServicesBecomeTheErrorScreen) {
  const KindAtPath a_file = [](std::string_view) { return platform::EntryKind::kFile; };
  // Stands in for a file that is there but cannot be read. Its message must come back in the
  // description, and the exception itself must not leave the reader.
  const ReadHead unreadable = [](std::string_view, size_t) -> std::string {
    throw std::runtime_error("permission denied (70)");
  };
  const auto result = ReadDropFile("c:\\door.sys", a_file, unreadable);
  ASSERT_TRUE(std::holds_alternative<DropFileError>(result));
  const auto& error = std::get<DropFileError>(result);
  EXPECT_EQ(error.reason, Reason::kUnreadable);
  EXPECT_EQ(error.path, "C:\\DOOR.SYS") << "the error screen's path is upper-cased";
  EXPECT_EQ(DescribeDropFileError(error), "drop file c:\\door.sys: permission denied (70)")
      << "the sysop's log names the path as it was written";

  const KindAtPath broken = [](std::string_view) -> platform::EntryKind {
    throw std::runtime_error("I/O (57)");
  };
  // A failure while asking what lies at the path counts as not found. The read callback would
  // throw too, but that would give kUnreadable, so the reason shows which of the two failed.
  const auto not_found = ReadDropFile("c:\\door.sys", broken, unreadable);
  ASSERT_TRUE(std::holds_alternative<DropFileError>(not_found));
  EXPECT_EQ(std::get<DropFileError>(not_found).reason, Reason::kNotFound);

  // What is there in the file's place is named, so the sysop knows what to mend.
  const std::pair<platform::EntryKind, std::string> others[] = {
      {platform::EntryKind::kNone, "drop file c:\\door.sys: no such file"},
      {platform::EntryKind::kDirectory, "drop file c:\\door.sys: a directory, not a file"},
      {platform::EntryKind::kOther,
       "drop file c:\\door.sys: not a regular file (a FIFO, a device or a socket)"},
  };
  // The reason is the same for all three, so the error screen does not tell them apart; only the
  // description for the sysop does.
  for (const auto& [kind, described] : others) {
    const auto refused = ReadDropFile(
        "c:\\door.sys", [kind](std::string_view) { return kind; }, unreadable);
    ASSERT_TRUE(std::holds_alternative<DropFileError>(refused));
    EXPECT_EQ(std::get<DropFileError>(refused).reason, Reason::kNotFound);
    EXPECT_EQ(DescribeDropFileError(std::get<DropFileError>(refused)), described);
  }
}

// However long the file, the reader asks for its first 64 KB; a minutes line that lies
// beyond them is not there.
TEST(DropFile, OnlyTheFirstLinesAndBytesAreRead) {
  FakeDisk disk;
  Lines long_file = DoorSys(52, {{10, "ANN LEE"}, {36, "ann"}});
  // Some 900 KB once joined with CR LF, far over the limit, while the 52 lines that matter fit
  // easily within it. The cut falls somewhere in the padding and must do no harm.
  long_file.resize(100000, "padding");
  disk.files["DOOR.SYS"] = long_file;
  EXPECT_EQ(CallerOf(disk.ReadDropFile("DOOR.SYS")).Alias, "ann");
  // One read in all, with 65536 as its limit. This is compared before the second read below, which
  // adds another entry to the list.
  EXPECT_EQ(disk.limits, std::vector<size_t>{64 * 1024});

  disk.files["DOOR.SYS"] = DoorSys(52, {{2, std::string(70 * 1024, '9')}});
  const auto past_the_bytes = disk.ReadDropFile("DOOR.SYS");
  ASSERT_TRUE(std::holds_alternative<DropFileError>(past_the_bytes));
  EXPECT_EQ(std::get<DropFileError>(past_the_bytes).reason, Reason::kTooShort);
}

}  // namespace
}  // namespace hgp::startup
