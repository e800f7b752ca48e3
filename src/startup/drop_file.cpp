// The drop-file reader: the tail, recognition by the words in the name, the DOOR.SYS
// and EZYDROP.SEC line maps, and the clean-up of the name and alias.
#include "startup/drop_file.hpp"

#include <exception>
#include <span>

#include "doorkit/output/proper_name.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "platform/text_numbers.hpp"

namespace hgp::startup {

namespace {

enum class Take {
  kWhole,
  kFourthCharacter,  // DOOR.SYS line 1 reads like COM2: for port 2
  kWithBaudSuffix,   // DOOR.SYS line 2 holds the bare number
};

struct FieldFromLine {
  std::string call::CallerRecord::*field;
  int line;  // counted from 1
  Take take;
};

struct Layout {
  std::span<const FieldFromLine> fields;  // no line past the last of these is looked at
  size_t minutes_line;                    // a file that ends before it cannot carry a call
};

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

constexpr Layout kDoorSysLayout{kDoorSysFields, 19};
constexpr Layout kEzydropLayout{kEzydropFields, 8};

// The short DOOR.SYS ends at line 31: a file that stops before the alias line, or whose
// line 36 is one of the sysop's ";" notes, holds no alias. A long file may leave lines
// 32 and 33 blank and still carry the alias on line 36.
constexpr size_t kAliasLine = 36;

std::string Taken(std::string_view line, Take take) {
  switch (take) {
    case Take::kWhole:
      return std::string(line);
    case Take::kFourthCharacter:
      return line.size() >= 4 ? std::string(1, line[3]) : std::string();
    case Take::kWithBaudSuffix:
      return std::string(line) + " Baud";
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

DropFileError Failure(const std::string& path, DropFileError::Reason reason, std::string detail) {
  return DropFileError{path, reason, std::move(detail)};
}

}  // namespace

std::string DropFilePathFromTail(std::string_view tail) {
  return platform::UpperCase(platform::TrimLeadingBlanks(tail));
}

namespace {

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
  // The directories are the board's and the sysop's (SECURE, sections, DOORS): they
  // say nothing about the file in them unless its own name says nothing either.
  const call::DropFileFormat by_name = FormatNamedBy(upper_cased_path.substr(name_start));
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
  if (path.empty()) return DropFileReading{LocalDefaults(), std::nullopt};

  platform::EntryKind kind = platform::EntryKind::kNone;
  try {
    kind = kind_at(path);
  } catch (const std::exception& failure) {
    return Failure(path, DropFileError::Reason::kNotFound, failure.what());
  }
  switch (kind) {
    case platform::EntryKind::kFile:
      break;
    case platform::EntryKind::kNone:
      return Failure(path, DropFileError::Reason::kNotFound, "no such file");
    case platform::EntryKind::kDirectory:
      return Failure(path, DropFileError::Reason::kNotFound, "a directory, not a file");
    case platform::EntryKind::kOther:
      return Failure(path, DropFileError::Reason::kNotFound,
                     "not a regular file (a FIFO, a device or a socket)");
  }

  const call::DropFileFormat format = RecogniseDropFile(path);
  if (format == call::DropFileFormat::kNotRecognised) {
    return Failure(path, DropFileError::Reason::kNotRecognised,
                   "neither the name nor the directories hold DOOR or SEC");
  }
  const Layout& layout = format == call::DropFileFormat::kDoorSys ? kDoorSysLayout : kEzydropLayout;

  std::vector<std::string> lines;
  try {
    platform::LineReader reader(read_head(path, kDropFileBytes), platform::LineBreaks::kCrLfOrLf);
    while (!reader.AtEnd() && lines.size() < kDropFileLines) lines.push_back(reader.ReadLine());
  } catch (const std::exception& failure) {
    return Failure(path, DropFileError::Reason::kUnreadable, failure.what());
  }
  if (lines.size() < layout.minutes_line) {
    return Failure(path, DropFileError::Reason::kTooShort,
                   (lines.empty() ? std::string("is empty")
                                  : "ends after line " + std::to_string(lines.size())) +
                       "; the minutes left are on line " + std::to_string(layout.minutes_line));
  }
  const auto line = [&lines](size_t number) -> std::string_view {
    return number <= lines.size() ? std::string_view(lines[number - 1]) : std::string_view();
  };

  DropFileReading reading;
  call::CallerRecord& caller = reading.caller;
  caller.DropFilePath = path;
  caller.DropFileKind = format;
  for (const FieldFromLine& field : layout.fields) {
    caller.*field.field = Taken(line(static_cast<size_t>(field.line)), field.take);
  }
  if (format == call::DropFileFormat::kDoorSys) {
    if (lines.size() < kAliasLine || line(kAliasLine).starts_with(';')) caller.Alias.clear();
    reading.named_line = LineNamedByPortLine(line(1));
  }
  caller.EmulationText = "1";
  caller.Location.clear();
  caller.CallerName = doorkit::ProperName(platform::TrimBlanks(caller.CallerName));
  // Adverts, and the right to delete them, hang on the alias: a blank one would make
  // every caller without an alias the owner of every such advert.
  if (platform::IsBlank(caller.Alias)) caller.Alias = caller.CallerName;
  if (caller.Alias.empty()) {
    return Failure(path, DropFileError::Reason::kNoCallerName,
                   "neither the name line nor the alias line names the caller");
  }
  return reading;
}

std::string DescribeDropFileError(const DropFileError& error) {
  return "drop file " + error.path + ": " + error.detail;
}

}  // namespace hgp::startup
