// The door's command line: `haggleport [OPTIONS] [DROPFILE...]`. Each option but the
// preview ones has an environment twin for boards that cannot pass flags; a flag wins
// over its twin. What follows the options is the DOS-style command-line tail.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/files/files.hpp"

namespace hgp::startup {

enum class ConsoleChoice { kAuto, kTty, kNone, kDevice };
enum class PreviewFormat { kAnsi, kText, kCells };
// The sysop's tools, run on the home instead of a call, and --list-adverts' formats.
enum class ToolKind { kCheckHome, kExpireAdverts, kListAdverts };
enum class ListFormat { kText, kJson, kHtml };

// A value and where it came from ("--line" or "HGP_LINE"), for messages.
struct Setting {
  std::string value;
  std::string source;
};
// "--line=tcp:x" or "HGP_LINE=tcp:x": the setting as the sysop wrote it.
std::string Spelled(const Setting& setting);

struct CommandLine {
  // Checked against the line drivers later (see line_option.hpp); empty when not given.
  std::optional<Setting> line;
  ConsoleChoice console = ConsoleChoice::kAuto;
  std::string console_device;  // kDevice only
  platform::DriveMap drives;   // letters upper-cased
  std::optional<std::string> home;
  std::optional<std::string> preview;
  PreviewFormat preview_format = PreviewFormat::kAnsi;
  // --make-home: make a home for the sysop named by --sysop instead of running a call.
  std::optional<std::string> make_home;
  std::optional<std::string> sysop;
  // --monitor: watch a running call instead of running one; the tail names the call.
  bool monitor = false;
  // --monitor-socket: where a call listens for monitors (auto, none or a path), and for
  // --monitor the call to watch; empty when not given.
  std::optional<Setting> monitor_socket;
  // --check-home[=DIR] [--repair], --expire-adverts=DAYS [--dry-run], --list-adverts
  // [--area=N] [--format=F]: a sysop's tool instead of a call. No twins: a sysop types them.
  std::optional<ToolKind> tool;
  std::optional<std::string> check_directory;
  bool repair = false;
  int expire_days = 0;
  bool dry_run = false;
  std::optional<int> area;
  std::optional<ListFormat> list_format;
  bool help = false;
  bool version = false;
  std::string tail;  // the arguments after the options, joined by one blank
};

// A sentence for stderr naming the option at fault; the caller adds the program name.
struct CommandLineError {
  std::string message;
  // The command was --make-home or --monitor, which no caller waits on: its mistakes
  // fail the run.
  bool sysop_command = false;
  // The command was one of the sysop's tools, which exit with 2 on a bad option.
  bool tool_command = false;
};

// The value of an environment variable, or nothing when it is not set. An empty value
// counts as not set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// `arguments` are those after the program's name.
std::variant<CommandLine, CommandLineError> ParseCommandLine(std::span<const std::string> arguments,
                                                             const Environment& environment);

// What --help prints: usage, every option with its twin, and the exit status.
std::string HelpText();
// What --version prints.
std::string VersionText();

}  // namespace hgp::startup
