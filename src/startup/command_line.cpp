// Parsing of the door's options and their environment twins.
#include "startup/command_line.hpp"

#include "call/version.hpp"
#include "platform/text/text.hpp"
#include "platform/text/text_numbers.hpp"
#include "tools/advert_expiry.hpp"

namespace hgp::startup {

namespace {

// ReadEnvironment adds one capital letter to this, so drive C: is looked up as HGP_DRIVE_C and a
// name ending in a small letter is never asked for.
constexpr std::string_view kDriveVariablePrefix = "HGP_DRIVE_";

// Thrown by the setters and the checks of Parse, caught by ParseCommandLine, which turns the
// message into a CommandLineError. It has no base class, so a handler for std::exception would not
// catch it.
struct ParseFailure {
  std::string message;
};

// Runs once for HGP_CONSOLE and again for each --console, so it has to replace everything an
// earlier run left, not only the choice itself.
void SetConsole(CommandLine& command_line, const Setting& setting) {
  if (setting.value.empty()) {
    throw ParseFailure{setting.source + " needs a value: auto, tty, none or a terminal device"};
  }
  // With HGP_CONSOLE=/dev/tty2 and then --console=none, the path from the first would otherwise
  // stay beside a choice that has no device.
  command_line.console_device.clear();
  if (setting.value == "auto") {
    command_line.console = ConsoleChoice::kAuto;
  } else if (setting.value == "tty") {
    command_line.console = ConsoleChoice::kTty;
  } else if (setting.value == "none") {
    command_line.console = ConsoleChoice::kNone;
  } else {
    // Every word not matched above counts as a device path, and nothing here looks whether it
    // exists: a misspelt "atuo" passes the parser as a device of that name.
    command_line.console = ConsoleChoice::kDevice;
    command_line.console_device = setting.value;
  }
}

// Only an empty value is refused here; whether the text has one of the forms listed is not
// checked. The whole Setting is kept, source included, so that the flag or variable it came from
// stays known with it.
void SetLine(CommandLine& command_line, const Setting& setting) {
  if (setting.value.empty()) {
    throw ParseFailure{
        setting.source +
        " needs a value: stdio, socket:N, telnet:N, tcp:HOST:PORT, serial:DEVICE or none"};
  }
  command_line.line = setting;
}

void SetHome(CommandLine& command_line, const Setting& setting) {
  if (setting.value.empty()) throw ParseFailure{setting.source + " needs a directory"};
  command_line.home = setting.value;
}

// --drive=X:DIR
void SetDriveFromFlag(CommandLine& command_line, const Setting& setting) {
  // Three characters are the least that can hold a letter, a colon and a directory: "C:" is
  // refused, "C:/" passes. The size is tested before anything is cut from the value.
  const std::string& value = setting.value;
  if (value.size() < 3 || !platform::StartsWithDrive(value)) {
    throw ParseFailure{Spelled(setting) +
                       " is not a drive letter, a colon and a directory, as in " + setting.source +
                       "=C:/srv/bbs"};
  }
  // The letter is made a capital so that it meets the keys ReadEnvironment uses:
  // --drive=c:/srv/bbs stores "/srv/bbs" under 'C' and replaces what HGP_DRIVE_C gave. When a
  // letter is given twice, the last one stays.
  command_line.drives[platform::AsciiUpper(value[0])] = value.substr(2);
}

// Having make_home set at all is what Parse and CheckToolOptions test, so an empty directory must
// be refused here and not stored.
void SetMakeHome(CommandLine& command_line, const Setting& setting) {
  if (setting.value.empty()) throw ParseFailure{setting.source + " needs a directory"};
  command_line.make_home = setting.value;
}

void SetSysop(CommandLine& command_line, const Setting& setting) {
  command_line.sysop = setting.value;  // an empty name is --make-home's to refuse
}

// Keeps the Setting whole, as SetLine does; the words auto and none are not told apart from a path
// at this point.
void SetMonitorSocket(CommandLine& command_line, const Setting& setting) {
  if (setting.value.empty()) {
    throw ParseFailure{setting.source + " needs a value: auto, none or the socket's path"};
  }
  command_line.monitor_socket = setting;
}

// An empty value needs no test of its own: it matches none of the words and ends in the last
// branch, with the message "--preview-format= is not a preview format".
void SetPreviewFormat(CommandLine& command_line, const Setting& setting) {
  if (setting.value == "ansi") {
    command_line.preview_format = PreviewFormat::kAnsi;
  } else if (setting.value == "text") {
    command_line.preview_format = PreviewFormat::kText;
  } else if (setting.value == "cells") {
    command_line.preview_format = PreviewFormat::kCells;
  } else {
    throw ParseFailure{Spelled(setting) + " is not a preview format: ansi, text or cells"};
  }
}

// The sysop's tools: one of them at a time, each with its own options.
void SetTool(CommandLine& command_line, ToolKind kind) {
  // Naming the same tool again is allowed, so --check-home --check-home=DIR passes; only a second,
  // different tool is refused.
  if (command_line.tool && *command_line.tool != kind) {
    throw ParseFailure{
        "--check-home, --expire-adverts and --list-adverts are three commands: "
        "give one"};
  }
  command_line.tool = kind;
}

// A bare --check-home and --check-home= both arrive with an empty value and leave check_directory
// as it was. After --check-home=DIR, a later bare --check-home therefore keeps DIR.
void SetCheckHome(CommandLine& command_line, const Setting& setting) {
  SetTool(command_line, ToolKind::kCheckHome);
  if (!setting.value.empty()) command_line.check_directory = setting.value;
}

void SetExpireAdverts(CommandLine& command_line, const Setting& setting) {
  SetTool(command_line, ToolKind::kExpireAdverts);
  // The test below asks whether a number was read at all, not whether it is zero: 0 days is a
  // valid answer and must stay apart from a refused value.
  const std::optional<int32_t> days =
      platform::ReadDigitsOnly(setting.value, tools::kMostExpiryDays);
  if (!days) {
    throw ParseFailure{Spelled(setting) + " is not a number of days from 0 to " +
                       std::to_string(tools::kMostExpiryDays)};
  }
  command_line.expire_days = *days;
}

// Unlike the days of --expire-adverts, zero is refused here: areas are accepted from 1 up to the
// bound given to ReadDigitsOnly.
void SetArea(CommandLine& command_line, const Setting& setting) {
  const std::optional<int32_t> area = platform::ReadDigitsOnly(setting.value, 32767);
  if (!area || *area < 1) throw ParseFailure{Spelled(setting) + " is not an area number"};
  command_line.area = *area;
}

// Storing a format also marks --format as given, which CheckToolOptions relies on: --format=text
// without --list-adverts is refused even if text is what a listing would use anyway.
void SetListFormat(CommandLine& command_line, const Setting& setting) {
  if (setting.value == "text") {
    command_line.list_format = ListFormat::kText;
  } else if (setting.value == "json") {
    command_line.list_format = ListFormat::kJson;
  } else if (setting.value == "html") {
    command_line.list_format = ListFormat::kHtml;
  } else {
    throw ParseFailure{Spelled(setting) + " is not a listing format: text, json or html"};
  }
}

void SetPreview(CommandLine& command_line, const Setting& setting) {
  if (setting.value.empty()) throw ParseFailure{setting.source + " needs a screen file"};
  command_line.preview = setting.value;
}

// The environment first, so that the flags read after it replace what it gave.
void ReadEnvironment(CommandLine& command_line, const Environment& environment) {
  // An unset variable and an empty one count the same, so a board may blank a variable to switch
  // it off. It also means the setters called below never meet an empty value here; their "needs a
  // value" messages come from flags alone. The variable's name becomes the source shown in
  // messages.
  const auto variable = [&environment](const std::string& name) -> std::optional<Setting> {
    std::optional<std::string> value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    return Setting{std::move(*value), name};
  };
  if (auto setting = variable("HGP_LINE")) SetLine(command_line, *setting);
  if (auto setting = variable("HGP_CONSOLE")) SetConsole(command_line, *setting);
  if (auto setting = variable("HGP_HOME")) SetHome(command_line, *setting);
  if (auto setting = variable("HGP_MAKE_HOME")) SetMakeHome(command_line, *setting);
  if (auto setting = variable("HGP_SYSOP")) SetSysop(command_line, *setting);
  if (auto setting = variable("HGP_MONITOR_SOCKET")) SetMonitorSocket(command_line, *setting);
  // The letter is in the variable's name, so the value is the directory alone:
  // HGP_DRIVE_C=/srv/bbs gives the same entry as --drive=C:/srv/bbs. That is why SetDriveFromFlag,
  // which expects the letter in the value, is not used.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (auto setting = variable(std::string(kDriveVariablePrefix) + letter)) {
      command_line.drives[letter] = setting->value;
    }
  }
}

// One row of the option table. Parse finds the row by name, uses the value kind to decide where
// the value comes from or whether to refuse it, and then calls the setter.
struct OptionRow {
  std::string_view name;
  // kNone refuses an "=". kRequired takes its value only after an "=". kRequiredMayFollow also
  // takes the next argument. kOptional may stand bare, and its setter then gets an empty value.
  enum class Value { kNone, kRequired, kRequiredMayFollow, kOptional } value;
  // A plain function pointer, so a lambda in the table must capture nothing. The setter throws
  // ParseFailure to refuse a value.
  void (*apply)(CommandLine&, const Setting&);
};

// Names are matched whole, with no abbreviations, and must differ, since the lookup in Parse keeps
// the last match. A new option for one of the sysop's tools also has to go into the list in
// AsksForTool, and into CheckToolOptions if it belongs to one tool; HelpText is kept by hand as
// well.
const OptionRow kOptions[] = {
    {"--line", OptionRow::Value::kRequired, SetLine},
    {"--console", OptionRow::Value::kRequired, SetConsole},
    {"--drive", OptionRow::Value::kRequired, SetDriveFromFlag},
    {"--home", OptionRow::Value::kRequired, SetHome},
    {"--make-home", OptionRow::Value::kRequired, SetMakeHome},
    {"--sysop", OptionRow::Value::kRequired, SetSysop},
    {"--monitor", OptionRow::Value::kNone,
     [](CommandLine& c, const Setting&) { c.monitor = true; }},
    {"--monitor-socket", OptionRow::Value::kRequired, SetMonitorSocket},
    {"--preview", OptionRow::Value::kRequiredMayFollow, SetPreview},
    {"--preview-format", OptionRow::Value::kRequired, SetPreviewFormat},
    {"--check-home", OptionRow::Value::kOptional, SetCheckHome},
    {"--repair", OptionRow::Value::kNone, [](CommandLine& c, const Setting&) { c.repair = true; }},
    {"--expire-adverts", OptionRow::Value::kRequired, SetExpireAdverts},
    {"--dry-run", OptionRow::Value::kNone,
     [](CommandLine& c, const Setting&) { c.dry_run = true; }},
    {"--list-adverts", OptionRow::Value::kNone,
     [](CommandLine& c, const Setting&) { SetTool(c, ToolKind::kListAdverts); }},
    {"--area", OptionRow::Value::kRequired, SetArea},
    {"--format", OptionRow::Value::kRequired, SetListFormat},
    {"--help", OptionRow::Value::kNone, [](CommandLine& c, const Setting&) { c.help = true; }},
    {"--version", OptionRow::Value::kNone,
     [](CommandLine& c, const Setting&) { c.version = true; }},
};

// Each tool's options go with it alone.
void CheckToolOptions(const CommandLine& command_line) {
  // With no tool chosen the optional is empty and compares unequal to every kind, so an option
  // given without its tool fails as surely as one given with the wrong tool: --repair alone ends
  // in "--repair goes with --check-home".
  const auto only_with = [&](bool given, std::string_view option, ToolKind kind,
                             std::string_view command) {
    if (given && command_line.tool != kind) {
      throw ParseFailure{std::string(option) + " goes with " + std::string(command)};
    }
  };
  only_with(command_line.repair, "--repair", ToolKind::kCheckHome, "--check-home");
  only_with(command_line.dry_run, "--dry-run", ToolKind::kExpireAdverts, "--expire-adverts");
  only_with(command_line.area.has_value(), "--area", ToolKind::kListAdverts, "--list-adverts");
  only_with(command_line.list_format.has_value(), "--format", ToolKind::kListAdverts,
            "--list-adverts");
  // This return must stay below the checks above, which also have to catch a tool's option when no
  // tool was named. What follows concerns tool runs only.
  if (!command_line.tool) return;
  // make_home may have come from HGP_MAKE_HOME, so a tool started with that variable set is
  // refused too.
  if (command_line.make_home || command_line.monitor || command_line.preview) {
    throw ParseFailure{"a sysop's tool goes alone, without --make-home, --monitor or --preview"};
  }
  if (!command_line.tail.empty()) {
    throw ParseFailure{"the sysop's tools take no drop file (" + command_line.tail + ")"};
  }
}

// Works in a fixed order: the environment, the options up to the first word that is not one, the
// remaining words as the tail, and last the checks between options. Those checks wait for the end
// so that the order in which flags are written does not matter. The first problem found throws
// ParseFailure and nothing after it is looked at.
CommandLine Parse(std::span<const std::string> arguments, const Environment& environment) {
  CommandLine command_line;
  ReadEnvironment(command_line, environment);

  // SetSysop serves both HGP_SYSOP and --sysop, so the stored name cannot tell which of them gave
  // it; the check after the loop needs to know.
  bool sysop_flag = false;
  size_t index = 0;
  for (; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    // The marker itself is skipped and not made part of the tail. It lets a drop file path begin
    // with a dash.
    if (argument == "--") {
      ++index;
      break;
    }
    // An empty argument and a lone "-" also end the options. From here on every word belongs to
    // the tail, even one that looks like an option, so flags have to stand before the drop file.
    if (argument.size() < 2 || argument[0] != '-') break;  // the tail begins

    // Only the first "=" divides: --home=/a=b gives the name --home and the value "/a=b". Without
    // one, find returns npos and substr takes the whole argument as the name.
    const size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionRow* row = nullptr;
    for (const OptionRow& option : kOptions) {
      if (option.name == name) row = &option;
    }
    // --help and --version only set a flag and do not stop the loop, so an unknown option after
    // them still fails the whole command line.
    if (row == nullptr) {
      throw ParseFailure{"unknown option " + std::string(name) + " (see --help)"};
    }
    Setting setting{std::string(), std::string(name)};
    // An "=" with nothing after it counts as a value, an empty one, and the setter judges it:
    // --line= is refused by SetLine, while --sysop= is stored.
    if (equals != std::string_view::npos) {
      if (row->value == OptionRow::Value::kNone) {
        throw ParseFailure{std::string(name) + " takes no value"};
      }
      setting.value = std::string(argument.substr(equals + 1));
    } else if (row->value == OptionRow::Value::kRequiredMayFollow && index + 1 < arguments.size()) {
      // The next word is taken whatever it looks like, so --preview --help previews a file named
      // "--help". Moving the index on keeps the loop from reading that word again as an option or
      // as the start of the tail. With no word left, the branch below reports the missing value.
      setting.value = arguments[++index];
    } else if (row->value != OptionRow::Value::kNone && row->value != OptionRow::Value::kOptional) {
      throw ParseFailure{std::string(name) + " needs a value, as in " + std::string(name) + "=..."};
    }
    row->apply(command_line, setting);
    if (row->name == "--sysop") sysop_flag = true;
  }

  // Comparing with the first index, not testing for an empty tail, keeps the blank after an empty
  // first word: "" and "X" give " X". The words "C:/MY" and "DOOR.SYS" give "C:/MY DOOR.SYS".
  for (size_t first = index; index < arguments.size(); ++index) {
    if (index > first) command_line.tail += ' ';
    command_line.tail += arguments[index];
  }
  // HGP_SYSOP alone may sit in a board's environment; the flag alone is a mistake.
  if (sysop_flag && !command_line.make_home) throw ParseFailure{"--sysop goes with --make-home"};
  // HGP_MAKE_HOME counts here like the flag, so --monitor is refused while that variable is set.
  if (command_line.monitor && command_line.make_home) {
    throw ParseFailure{"--monitor and --make-home are two commands: give one"};
  }
  // Only --make-home is held to an empty tail here. With --monitor the tail is allowed, because it
  // names the call to watch.
  if (command_line.make_home && !command_line.tail.empty()) {
    throw ParseFailure{"--make-home takes no drop file (" + command_line.tail + ")"};
  }
  // Has to come after the tail is joined, since the tools' checks read it.
  CheckToolOptions(command_line);
  return command_line;
}

// Whether the arguments or the environment ask for --make-home or --monitor, for a
// command line that could not be read to the end.
bool AsksForSysopCommand(std::span<const std::string> arguments, const Environment& environment) {
  // Starts again from the first argument and judges the words without the option table, so it can
  // go past the very option that made Parse fail.
  for (const std::string& argument : arguments) {
    if (argument == "--" || argument.size() < 2 || argument[0] != '-') break;
    // The prefix test covers --make-home=DIR as well as the bare name. --monitor must be compared
    // whole: as a prefix it would also match --monitor-socket, which an ordinary call may carry.
    if (argument.starts_with("--make-home") || argument == "--monitor") return true;
  }
  // An empty variable counts as not set, the same rule ReadEnvironment follows.
  const std::optional<std::string> variable = environment("HGP_MAKE_HOME");
  return variable && !variable->empty();
}

// Whether the arguments ask for one of the sysop's tools.
bool AsksForTool(std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--" || argument.size() < 2 || argument[0] != '-') break;
    // The options that go with a tool are listed beside the tools themselves, so --dry-run given
    // alone by mistake is still reported as a tool's error.
    for (const std::string_view tool : {"--check-home", "--repair", "--expire-adverts", "--dry-run",
                                        "--list-adverts", "--area", "--format"}) {
      // Cuts the value off before comparing: "--format=xml" is matched as "--format". An argument
      // without "=" is compared whole.
      const std::string_view name = std::string_view(argument).substr(0, argument.find('='));
      if (name == tool) return true;
    }
  }
  return false;
}

}  // namespace

// Gives a setting back in the form a user would write it, for messages: "--area=0" from a flag,
// "HGP_LINE=none" from a variable. A value that followed as a separate word is shown with an "="
// too.
std::string Spelled(const Setting& setting) {
  return setting.source + "=" + setting.value;
}

// A command line is returned whole or not at all: on a failure the partly filled CommandLine is
// dropped and the error returned in its place. Only ParseFailure is turned into a result; any
// other exception, such as one for lack of memory, goes on to whoever called.
std::variant<CommandLine, CommandLineError> ParseCommandLine(std::span<const std::string> arguments,
                                                             const Environment& environment) {
  try {
    return Parse(arguments, environment);
  } catch (const ParseFailure& failure) {
    // Both answers are worked out afresh from the raw input, because what Parse had learned is
    // gone by now. They matter for the exit status HelpText promises on a bad option: 1 for
    // --make-home and --monitor, 2 for the sysop's tools, 0 for a call.
    return CommandLineError{failure.message, AsksForSysopCommand(arguments, environment),
                            AsksForTool(arguments)};
  }
}

std::string VersionText() {
  return "haggleport " + std::string(call::kVersionText) + "\n";
}

// Written by hand and not built from kOptions, so a change to an option, its values or its
// variable has to be repeated here. The version has to be a std::string for the joins to work, as
// two character arrays cannot be added; the neighbouring literals are merged by the language
// itself.
std::string HelpText() {
  return "Usage: haggleport [OPTIONS] [DROPFILE...]\n"
         "\n"
         "Haggleport " +
         std::string(call::kVersionText) +
         ", a classified-adverts door. The BBS starts it for one\n"
         "caller with the path of the caller's drop file: DOOR32.SYS, DORINFOx.DEF,\n"
         "CHAIN.TXT, DOOR.SYS or EZYDROP.SEC, known by its name. Everything after the\n"
         "options is that path (several words are joined by one blank, as in a DOS\n"
         "command line). Without a drop file it runs a local call for a sysop at a\n"
         "terminal, and takes no call on any other line.\n"
         "\n"
         "Options, with the environment variable that sets the same thing for boards that\n"
         "cannot pass flags (a flag wins over its variable):\n"
         "\n"
         "  --line=LINE         HGP_LINE     the line that carries the call:\n"
         "      stdio             standard input and output (a pipe or a terminal)\n"
         "      socket:N          inherited connected socket N, clean bytes\n"
         "      telnet:N          inherited socket N that is the caller's telnet link\n"
         "      tcp:HOST:PORT     a connection to a port the BBS listens on\n"
         "      serial:DEVICE     a serial port with a modem, such as /dev/ttyS0\n"
         "      none              no line: a local call\n"
         "    Without it, DOOR32.SYS's comm type and handle name the line (2 with an\n"
         "    open socket of the door's: the caller's telnet connection), as do\n"
         "    COM0:STDIO or COM0:SOCKETn on line 1 of DOOR.SYS; any other port above 0\n"
         "    means stdio; 0 or below is a local call.\n"
         "  --console=CONSOLE   HGP_CONSOLE  the sysop's local screen: auto, tty, none,\n"
         "                                   or a terminal device such as /dev/tty2\n"
         "  --drive=X:DIR       HGP_DRIVE_X  DOS drive X: is the host directory DIR\n"
         "                                   (repeatable; a drive not named is /)\n"
         "  --home=DIR          HGP_HOME     the door's home directory\n"
         "  --make-home=DIR     HGP_MAKE_HOME\n"
         "                                   make DIR a home for the door, then stop:\n"
         "                                   MESSAGES, ADDS, the screens, the sample\n"
         "                                   area list and HGP-CONF.CFG naming the\n"
         "                                   sysop; nothing already there is replaced\n"
         "  --sysop=NAME        HGP_SYSOP    with --make-home: the sysop's name as the\n"
         "                                   board's drop file gives it\n"
         "  --monitor-socket=SOCKET  HGP_MONITOR_SOCKET\n"
         "                                   where the call listens for the sysop's\n"
         "                                   monitors: auto (a socket in\n"
         "                                   $XDG_RUNTIME_DIR/haggleport, else in\n"
         "                                   /tmp/haggleport-UID), none, or a path;\n"
         "                                   with --monitor, the call to watch\n"
         "  --monitor [CALL]                 list the running calls (as the door's user\n"
         "                                   or root), and watch and steer CALL (its\n"
         "                                   number, process id or node directory), or\n"
         "                                   the only one when it is this user's own,\n"
         "                                   on this terminal: the screen\n"
         "                                   and status area, the sysop's keys (Alt-C,\n"
         "                                   Alt-J, Alt-H...); Ctrl-] leaves the call\n"
         "                                   running\n"
         "  --preview=FILE, --preview FILE   show the screen file FILE as the sysop's\n"
         "                                   screen would, then stop\n"
         "  --preview-format=FORMAT          how the preview is printed: ansi (colour\n"
         "                                   codes), text (characters) or cells\n"
         "\n"
         "The sysop's tools, each instead of a call, safe while nodes take calls; the\n"
         "home is found as a call finds it (--home, --drive, its HGP-CONF.CFG):\n"
         "\n"
         "  --check-home[=DIR]               read the home (DIR, else the door's) and\n"
         "                                   report, a line a file, what is wrong with\n"
         "                                   it; nothing is changed\n"
         "  --repair                         with --check-home: remove what is garbage\n"
         "                                   (temporaries over an hour old, empty\n"
         "                                   records) and say so; nothing else\n"
         "  --expire-adverts=DAYS            remove every advert posted more than DAYS\n"
         "                                   days before today, each one logged in\n"
         "                                   the home's !EXPIRED.LOG\n"
         "  --dry-run                        with --expire-adverts: list them only\n"
         "  --list-adverts                   write every area and advert to standard\n"
         "                                   output\n"
         "  --area=N                         with --list-adverts: area N only\n"
         "  --format=FORMAT                  with --list-adverts: text (CP437 with CR\n"
         "                                   LF, for a bulletin), json or html (UTF-8)\n"
         "\n"
         "  --help                           print this text and stop\n"
         "  --version                        print the version and stop\n"
         "  --                               end of the options\n"
         "\n"
         "Exit status: 0 in every case, as a BBS expects of a door: after a call, after\n"
         "the drop-file error screen, after a line that cannot be opened and after a bad\n"
         "option. Every failure is written with its reason to the system log (syslog, as\n"
         "haggleport) and to the sysop's console, or to stderr when stderr cannot be the\n"
         "caller's line; never to the caller. Only --make-home and --monitor, which no\n"
         "caller waits on, exit with 1 when they fail or are given a bad option. The\n"
         "sysop's tools exit with 0 when all is well, 1 on a failure or when there is\n"
         "something to report, and 2 on a bad option.\n"
         "\n"
         "See haggleport(1) for the files of the home and how to hook the door into a\n"
         "board.\n";
}

}  // namespace hgp::startup
