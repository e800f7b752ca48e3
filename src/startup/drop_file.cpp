// The drop-file reader: the tail, recognition by the file's name, the line maps of the
// five kinds, and the clean-up of the name and alias.
#include "startup/drop_file.hpp"

#include <exception>
#include <span>

#include "doorkit/output/proper_name.hpp"
#include "platform/files/files.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"

namespace hgp::startup {

namespace {

using Lines = std::vector<std::string>;

enum class Take {
  kWhole,
  kFourthCharacter,  // DOOR.SYS line 1 reads like COM2: for port 2
  kWithBaudSuffix,   // DOOR.SYS line 2 holds the bare number
  kAfterCom,         // DORINFOx.DEF line 4 reads like COM1 (or a bare 0 on some boards)
};

struct FieldFromLine {
  std::string call::CallerRecord::*field;
  int line;  // counted from 1
  Take take;
};

struct Layout {
  std::span<const FieldFromLine> fields;  // no line past the last of these is looked at
  size_t minutes_line;                    // a file that ends before it cannot carry a call
  // What the table cannot say: fields made from several lines, or from a number.
  void (*finish)(const Lines& lines, DropFileReading& reading);
};

// Line `number` (from 1), empty when the file has fewer lines.
std::string_view LineOf(const Lines& lines, size_t number) {
  return number <= lines.size() ? std::string_view(lines[number - 1]) : std::string_view();
}

constexpr FieldFromLine kDoorSysFields[] = {
    {&call::CallerRecord::PortText, 1, Take::kFourthCharacter},
    {&call::CallerRecord::BaudText, 2, Take::kWithBaudSuffix},
    {&call::CallerRecord::CallerName, 10, Take::kWhole},
    {&call::CallerRecord::SecurityLevel, 15, Take::kWhole},
    {&call::CallerRecord::MinutesLeft, 19, Take::kWhole},
    {&call::CallerRecord::Alias, 36, Take::kWhole},
};

constexpr FieldFromLine kEzydropFields[] = {
    {&call::CallerRecord::PortText, 1, Take::kWhole},
    {&call::CallerRecord::BaudText, 3, Take::kWhole},
    {&call::CallerRecord::CallerName, 4, Take::kWhole},
    {&call::CallerRecord::SecurityLevel, 7, Take::kWhole},
    {&call::CallerRecord::MinutesLeft, 8, Take::kWhole},
    {&call::CallerRecord::Alias, 11, Take::kWhole},
};

// The Door32 revision 1 layout, as Mystic, Synchronet, ENiGMA and WWIV write it: comm
// type, handle, baud rate, BBS name, user number, real name, alias, security level,
// minutes left, emulation, node.
constexpr FieldFromLine kDoor32Fields[] = {
    {&call::CallerRecord::BaudText, 3, Take::kWithBaudSuffix},
    {&call::CallerRecord::CallerName, 6, Take::kWhole},
    {&call::CallerRecord::Alias, 7, Take::kWhole},
    {&call::CallerRecord::SecurityLevel, 8, Take::kWhole},
    {&call::CallerRecord::MinutesLeft, 9, Take::kWhole},
};

// RBBS's DORINFOx.DEF: BBS name, the sysop's first and last names, the port, the speed
// line, the network, the caller's first and last names (lines 7 and 8, joined below),
// location, graphics, security level, minutes left, and an optional FOSSIL flag.
constexpr FieldFromLine kDorinfoFields[] = {
    {&call::CallerRecord::PortText, 4, Take::kAfterCom},
    {&call::CallerRecord::BaudText, 5, Take::kWhole},
    {&call::CallerRecord::SecurityLevel, 11, Take::kWhole},
    {&call::CallerRecord::MinutesLeft, 12, Take::kWhole},
};

// WWIV's CHAIN.TXT: user number, alias, real name, ... security level (11), ... the
// remote flag (15) and the seconds left (16), ... the caller's speed (20) and the com
// port (21), then the system's own lines.
constexpr FieldFromLine kChainFields[] = {
    {&call::CallerRecord::Alias, 2, Take::kWhole},
    {&call::CallerRecord::CallerName, 3, Take::kWhole},
    {&call::CallerRecord::SecurityLevel, 11, Take::kWhole},
    {&call::CallerRecord::BaudText, 20, Take::kWithBaudSuffix},
};

// The short DOOR.SYS ends at line 31: a file that stops before the alias line, or whose
// line 36 is one of the sysop's ";" notes, holds no alias. A long file may leave lines
// 32 and 33 blank and still carry the alias on line 36.
constexpr size_t kAliasLine = 36;

void FinishDoorSys(const Lines& lines, DropFileReading& reading) {
  if (lines.size() < kAliasLine || LineOf(lines, kAliasLine).starts_with(';')) {
    reading.caller.Alias.clear();
  }
  reading.named_line = LineNamedByPortLine(LineOf(lines, 1));
}

void FinishEzydrop(const Lines&, DropFileReading&) {}

void FinishDoor32(const Lines& lines, DropFileReading& reading) {
  Door32Line line;
  line.comm_type = platform::ReadKitNumber(LineOf(lines, 1));
  line.handle = platform::ReadKitNumber(LineOf(lines, 2));
  const std::string board = platform::UpperCase(platform::TrimLeadingBlanks(LineOf(lines, 4)));
  line.telnet_done_by_board = board.starts_with("SYNCHRONET");
  // The kit makes a call local when its port is 0, so a local call is port 0 and any
  // line the door carries the call on is port 1.
  reading.caller.PortText = line.comm_type == 0 ? "0" : "1";
  reading.door32_line = line;
}

void FinishDorinfo(const Lines& lines, DropFileReading& reading) {
  // The file carries no alias: the caller's name stands for both (boards with aliases
  // write the alias as the name).
  const std::string_view first = platform::TrimBlanks(LineOf(lines, 7));
  const std::string_view last = platform::TrimBlanks(LineOf(lines, 8));
  reading.caller.CallerName = std::string(first);
  if (!last.empty()) reading.caller.CallerName += " " + std::string(last);
  reading.caller.Alias.clear();
}

constexpr size_t kRemoteLine = 15;
constexpr size_t kSecondsLine = 16;
constexpr size_t kComPortLine = 21;

void FinishChain(const Lines& lines, DropFileReading& reading) {
  // WWIV writes the seconds with two decimals ("    3540.00"); the whole seconds count,
  // and a minute begun is not given.
  const int64_t seconds = platform::ReadKitNumber(LineOf(lines, kSecondsLine));
  const int64_t minutes = seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60);
  reading.caller.MinutesLeft = std::to_string(minutes);
  // The remote flag tells a local call; the com port line of a telnet board may be 0.
  const std::string_view port = platform::TrimBlanks(LineOf(lines, kComPortLine));
  if (platform::ReadKitNumber(LineOf(lines, kRemoteLine)) == 0) {
    reading.caller.PortText = "0";
  } else {
    reading.caller.PortText = platform::ReadKitNumber(port) > 0 ? std::string(port) : "1";
  }
}

constexpr Layout kDoorSysLayout{kDoorSysFields, 19, FinishDoorSys};
constexpr Layout kEzydropLayout{kEzydropFields, 8, FinishEzydrop};
constexpr Layout kDoor32Layout{kDoor32Fields, 9, FinishDoor32};
constexpr Layout kDorinfoLayout{kDorinfoFields, 12, FinishDorinfo};
constexpr Layout kChainLayout{kChainFields, kSecondsLine, FinishChain};

const Layout& LayoutOf(call::DropFileFormat format) {
  switch (format) {
    case call::DropFileFormat::kEzydropSec:
      return kEzydropLayout;
    case call::DropFileFormat::kDoor32Sys:
      return kDoor32Layout;
    case call::DropFileFormat::kDorinfoDef:
      return kDorinfoLayout;
    case call::DropFileFormat::kChainTxt:
      return kChainLayout;
    default:
      return kDoorSysLayout;
  }
}

std::string Taken(std::string_view line, Take take) {
  switch (take) {
    case Take::kWhole:
      return std::string(line);
    case Take::kFourthCharacter:
      return line.size() >= 4 ? std::string(1, line[3]) : std::string();
    case Take::kWithBaudSuffix:
      return std::string(line) + " Baud";
    case Take::kAfterCom: {
      const std::string_view port = platform::TrimBlanks(line);
      const bool com = port.size() >= 3 && platform::SameIgnoringCase(port.substr(0, 3), "COM");
      return std::string(com ? port.substr(3) : port);
    }
  }
  return std::string(line);
}

call::CallerRecord LocalDefaults() {
  call::CallerRecord caller;
  caller.DropFilePath = "No file Name";
  caller.DropFileKind = call::DropFileFormat::kNone;
  caller.CallerName = "Unknown Name";
  caller.Alias = "Unknown Alias";
  caller.PortText = "0";
  caller.BaudText = "0 BAUD,N,8,1";
  caller.MinutesLeft = "180";
  caller.SecurityLevel = "65535";
  caller.EmulationText = "1";
  caller.Location = "Nowhere";
  return caller;
}

DropFileError Failure(const std::string& path, std::string_view written,
                      DropFileError::Reason reason, std::string detail) {
  return DropFileError{path, std::string(written), reason, std::move(detail)};
}

}  // namespace

std::string DropFilePathFromTail(std::string_view tail) {
  return platform::UpperCase(platform::TrimLeadingBlanks(tail));
}

namespace {

// The kinds known by the whole of the file's name (upper-cased).
call::DropFileFormat FormatOfWholeName(std::string_view name) {
  if (name == "DOOR32.SYS") return call::DropFileFormat::kDoor32Sys;
  if (name == "CHAIN.TXT") return call::DropFileFormat::kChainTxt;
  // DORINFO1.DEF, or DORINFOx.DEF for node x: boards write the node as a digit, a hex
  // number or a letter.
  constexpr std::string_view kDorinfo = "DORINFO", kDef = ".DEF";
  if (name.size() > kDorinfo.size() + kDef.size() && name.starts_with(kDorinfo) &&
      name.ends_with(kDef)) {
    return call::DropFileFormat::kDorinfoDef;
  }
  return call::DropFileFormat::kNotRecognised;
}

// "SEC" before "DOOR": a text with both words names EZYDROP.SEC.
call::DropFileFormat FormatNamedBy(std::string_view text) {
  if (text.find("SEC") != std::string_view::npos) return call::DropFileFormat::kEzydropSec;
  if (text.find("DOOR") != std::string_view::npos) return call::DropFileFormat::kDoorSys;
  return call::DropFileFormat::kNotRecognised;
}

}  // namespace

call::DropFileFormat RecogniseDropFile(std::string_view upper_cased_path) {
  size_t name_start = upper_cased_path.find_last_of("\\/");
  if (name_start == std::string_view::npos && upper_cased_path.size() >= 2 &&
      upper_cased_path[1] == ':') {
    name_start = 1;  // C:DOOR.SYS
  }
  name_start = name_start == std::string_view::npos ? 0 : name_start + 1;
  const std::string_view name = upper_cased_path.substr(name_start);
  const call::DropFileFormat whole_name = FormatOfWholeName(name);
  if (whole_name != call::DropFileFormat::kNotRecognised) return whole_name;
  // The directories are the board's and the sysop's (SECURE, sections, DOORS): they
  // say nothing about the file in them unless its own name says nothing either.
  const call::DropFileFormat by_name = FormatNamedBy(name);
  if (by_name != call::DropFileFormat::kNotRecognised) return by_name;
  return FormatNamedBy(upper_cased_path.substr(0, name_start));
}

std::optional<serial::LineSpec> LineNamedByPortLine(std::string_view line) {
  const std::string text = platform::UpperCase(platform::TrimBlanks(line));
  if (text == "COM0:STDIO") {
    serial::LineSpec spec;
    spec.kind = serial::LineSpec::Kind::kStdio;
    return spec;
  }
  constexpr std::string_view kSocket = "COM0:SOCKET";
  if (!text.starts_with(kSocket)) return std::nullopt;
  const std::string_view digits = std::string_view(text).substr(kSocket.size());
  // The handle is read as --line=socket:N reads it.
  const std::optional<int32_t> handle = platform::ReadDigitsOnly(digits, INT32_MAX);
  if (!handle) return std::nullopt;
  serial::LineSpec spec;
  spec.kind = serial::LineSpec::Kind::kSocket;
  spec.handle = *handle;
  return spec;
}

DropFileResult ReadDropFile(std::string_view tail, const KindAtPath& kind_at,
                            const ReadHead& read_head) {
  const std::string path = DropFilePathFromTail(tail);
  if (path.empty()) return DropFileReading{LocalDefaults(), std::nullopt, std::nullopt};
  const std::string_view written = platform::TrimLeadingBlanks(tail);
  const auto failure = [&](DropFileError::Reason reason, std::string detail) {
    return Failure(path, written, reason, std::move(detail));
  };

  platform::EntryKind kind = platform::EntryKind::kNone;
  try {
    kind = kind_at(path);
  } catch (const std::exception& error) {
    return failure(DropFileError::Reason::kNotFound, error.what());
  }
  switch (kind) {
    case platform::EntryKind::kFile:
      break;
    case platform::EntryKind::kNone:
      return failure(DropFileError::Reason::kNotFound, "no such file");
    case platform::EntryKind::kDirectory:
      return failure(DropFileError::Reason::kNotFound, "a directory, not a file");
    case platform::EntryKind::kOther:
      return failure(DropFileError::Reason::kNotFound,
                     "not a regular file (a FIFO, a device or a socket)");
  }

  call::DropFileFormat format = RecogniseDropFile(path);
  if (format == call::DropFileFormat::kNotRecognised) {
    return failure(DropFileError::Reason::kNotRecognised,
                   "the name is none of DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CHAIN.TXT and "
                   "EZYDROP.SEC, and neither it nor the directories hold DOOR or SEC");
  }

  Lines lines;
  try {
    platform::LineReader reader(read_head(path, kDropFileBytes), platform::LineBreaks::kCrLfOrLf);
    while (!reader.AtEnd() && lines.size() < kDropFileLines) lines.push_back(reader.ReadLine());
  } catch (const std::exception& error) {
    return failure(DropFileError::Reason::kUnreadable, error.what());
  }
  // Sysops number a DOOR.SYS per node (DOOR1.SYS, DOOR2.SYS ...), so node 32's is named
  // DOOR32.SYS too; its first line is a COM port, never a DOOR32.SYS comm type.
  if (format == call::DropFileFormat::kDoor32Sys &&
      platform::UpperCase(platform::TrimBlanks(LineOf(lines, 1))).starts_with("COM")) {
    format = call::DropFileFormat::kDoorSys;
  }
  const Layout& layout = LayoutOf(format);
  if (lines.size() < layout.minutes_line) {
    return failure(DropFileError::Reason::kTooShort,
                   (lines.empty() ? std::string("is empty")
                                  : "ends after line " + std::to_string(lines.size())) +
                       "; the minutes left are on line " + std::to_string(layout.minutes_line));
  }

  DropFileReading reading;
  call::CallerRecord& caller = reading.caller;
  caller.DropFilePath = path;
  caller.DropFileKind = format;
  for (const FieldFromLine& field : layout.fields) {
    caller.*field.field = Taken(LineOf(lines, static_cast<size_t>(field.line)), field.take);
  }
  layout.finish(lines, reading);
  caller.EmulationText = "1";
  caller.Location.clear();
  caller.CallerName = doorkit::ProperName(platform::TrimBlanks(caller.CallerName));
  // Adverts, and the right to delete them, hang on the alias: a blank one would make
  // every caller without an alias the owner of every such advert.
  if (platform::IsBlank(caller.Alias)) caller.Alias = caller.CallerName;
  if (caller.Alias.empty()) {
    return failure(DropFileError::Reason::kNoCallerName,
                   "neither the name line nor the alias line names the caller");
  }
  return reading;
}

std::string DescribeDropFileError(const DropFileError& error) {
  return "drop file " + error.written + ": " + error.detail;
}

}  // namespace hgp::startup
