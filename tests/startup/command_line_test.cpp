/*
 * Checks how arguments and HGP_ variables become a CommandLine or a CommandLineError, and what the
 * help and version texts contain. A test states both inputs as plain values; EnvironmentOf turns
 * the map into the lookup function the parser takes, so no case has to change the process
 * environment. Parse hands back the raw variant for the error cases, while Parsed unwraps it and
 * records a failure if an error turns up where none was expected. The tests share no state, and
 * the larger ones are tables in which a row is one independent call.
 */
#include "startup/command_line.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hgp::startup {
namespace {

using Arguments = std::vector<std::string>;
using Variables = std::map<std::string, std::string>;

// The lambda keeps its own copy of the map, so the result may outlive a temporary passed in. A
// missing name gives nullopt but a variable set to "" gives an empty string, which leaves it to
// the parser to treat the two alike.
Environment EnvironmentOf(const Variables& variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

std::variant<CommandLine, CommandLineError> Parse(const Arguments& arguments,
                                                  const Variables& variables = {}) {
  return ParseCommandLine(arguments, EnvironmentOf(variables));
}

// ADD_FAILURE does not stop the test, and ASSERT cannot be used in a function that returns a
// value. After an unexpected error the caller therefore goes on with a default CommandLine, and
// its own checks may fail as well; the message recorded here is the one to read first.
CommandLine Parsed(const Arguments& arguments, const Variables& variables = {}) {
  auto result = Parse(arguments, variables);
  if (auto* error = std::get_if<CommandLineError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << error->message;
    return {};
  }
  return std::get<CommandLine>(result);
}

TEST(CommandLine, NothingGivenMeansALocalCallWithTheDefaults) {
  const CommandLine command_line = Parsed({});
  EXPECT_FALSE(command_line.line.has_value());
  EXPECT_EQ(command_line.console, ConsoleChoice::kAuto);
  EXPECT_TRUE(command_line.drives.empty());
  EXPECT_FALSE(command_line.home.has_value());
  EXPECT_FALSE(command_line.preview.has_value());
  EXPECT_EQ(command_line.preview_format, PreviewFormat::kAnsi);
  EXPECT_FALSE(command_line.help);
  EXPECT_FALSE(command_line.version);
  EXPECT_EQ(command_line.tail, "");
}

TEST(CommandLine, TailIsEverythingAfterTheOptionsJoinedByOneBlank) {
  // A path with a blank that arrives as two arguments is put together again: "/srv/bbs/node" and
  // "1/DOOR.SYS" give "/srv/bbs/node 1/DOOR.SYS". A leading "--" ends the options and is dropped,
  // while a lone "-" is no option and stays in the tail.
  const std::pair<Arguments, std::string> cases[] = {
      {{"C:\\BBS\\DOOR.SYS"}, "C:\\BBS\\DOOR.SYS"},
      {{"--line=stdio", "/srv/bbs/node", "1/DOOR.SYS"}, "/srv/bbs/node 1/DOOR.SYS"},
      {{"DOOR.SYS", "--help"}, "DOOR.SYS --help"},  // options end where the tail begins
      {{"--", "--odd-name.sys"}, "--odd-name.sys"},
      {{"-", "x"}, "- x"},
      {{"  C:\\DOOR.SYS"}, "  C:\\DOOR.SYS"},  // the reader skips the blanks, not the parser
  };
  for (const auto& [arguments, tail] : cases) {
    const CommandLine command_line = Parsed(arguments);
    EXPECT_EQ(command_line.tail, tail);
    // Matters for the row with "--help" behind DOOR.SYS: there it is text of the tail and must not
    // switch help on.
    EXPECT_FALSE(command_line.help);
  }
}

TEST(CommandLine, EachOptionAndItsVariable) {
  struct Case {
    std::string what;
    Arguments arguments;
    Variables variables;
    // A function per row, since the rows look at different fields and some need more than one
    // check.
    std::function<void(const CommandLine&)> check;
  };
  const Case cases[] = {
      {"--line",
       {"--line=telnet:3"},
       {},
       [](const CommandLine& c) {
         // Guards the dereference below; a failed ASSERT leaves just this lambda, so the remaining
         // rows still run.
         ASSERT_TRUE(c.line);
         EXPECT_EQ(c.line->value, "telnet:3");
         EXPECT_EQ(Spelled(*c.line), "--line=telnet:3");
       }},
      {"HGP_LINE",
       {},
       {{"HGP_LINE", "socket:5"}},
       [](const CommandLine& c) {
         ASSERT_TRUE(c.line);
         // Spelled gives the setting back in the form it came in, variable or flag, so the source
         // has to be kept along with the value.
         EXPECT_EQ(Spelled(*c.line), "HGP_LINE=socket:5");
       }},
      {"empty HGP_LINE is not set",
       {},
       {{"HGP_LINE", ""}},
       [](const CommandLine& c) { EXPECT_FALSE(c.line); }},
      {"--console=tty",
       {"--console=tty"},
       {},
       [](const CommandLine& c) { EXPECT_EQ(c.console, ConsoleChoice::kTty); }},
      {"--console=none",
       {"--console=none"},
       {},
       [](const CommandLine& c) { EXPECT_EQ(c.console, ConsoleChoice::kNone); }},
      {"HGP_CONSOLE device",
       {},
       {{"HGP_CONSOLE", "/dev/tty2"}},
       [](const CommandLine& c) {
         EXPECT_EQ(c.console, ConsoleChoice::kDevice);
         EXPECT_EQ(c.console_device, "/dev/tty2");
       }},
      {"--drive repeated",
       {"--drive=c:/srv/bbs", "--drive=D:/mnt/cd", "--drive=C:/srv/other"},
       {},
       [](const CommandLine& c) {
         // Letters are stored in upper case and a later flag replaces an earlier one: c:/srv/bbs
         // becomes C, then C:/srv/other takes its place, leaving two drives out of three flags.
         EXPECT_EQ(c.drives, (platform::DriveMap{{'C', "/srv/other"}, {'D', "/mnt/cd"}}));
       }},
      {"HGP_DRIVE_X",
       {},
       {{"HGP_DRIVE_E", "/srv/e"}, {"HGP_DRIVE_Z", "/srv/z"}, {"HGP_DRIVE_", "/x"}},
       [](const CommandLine& c) {
         // The lookup answers for a given name and cannot list what is set, so drive variables are
         // found by asking for a full name with its letter. HGP_DRIVE_ has no letter and adds no
         // drive.
         EXPECT_EQ(c.drives, (platform::DriveMap{{'E', "/srv/e"}, {'Z', "/srv/z"}}));
       }},
      {"--home",
       {"--home=/srv/bbs/HGPORT"},
       {},
       [](const CommandLine& c) { EXPECT_EQ(c.home, "/srv/bbs/HGPORT"); }},
      {"HGP_HOME",
       {},
       {{"HGP_HOME", "C:\\RA\\HGPORT"}},
       [](const CommandLine& c) { EXPECT_EQ(c.home, "C:\\RA\\HGPORT"); }},
      {"--preview=FILE",
       {"--preview=HGP-MAIN.ANS"},
       {},
       [](const CommandLine& c) {
         EXPECT_EQ(c.preview, "HGP-MAIN.ANS");
         EXPECT_EQ(c.tail, "");
       }},
      {"--preview FILE",
       {"--preview", "HGP-MAIN.ANS", "--preview-format=cells"},
       {},
       [](const CommandLine& c) {
         EXPECT_EQ(c.preview, "HGP-MAIN.ANS");
         EXPECT_EQ(c.preview_format, PreviewFormat::kCells);
         // The file name was taken as the option's value; left as a plain argument it would have
         // begun the tail and turned --preview-format into text.
         EXPECT_EQ(c.tail, "");
       }},
      {"--preview-format=text",
       {"--preview-format=text"},
       {},
       [](const CommandLine& c) { EXPECT_EQ(c.preview_format, PreviewFormat::kText); }},
      {"--help", {"--help"}, {}, [](const CommandLine& c) { EXPECT_TRUE(c.help); }},
      {"--version", {"--version"}, {}, [](const CommandLine& c) { EXPECT_TRUE(c.version); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(Parsed(c.arguments, c.variables));
  }
}

TEST(CommandLine, FlagsWinOverTheirVariables) {
  const Variables variables = {{"HGP_LINE", "stdio"},
                               {"HGP_CONSOLE", "none"},
                               {"HGP_HOME", "/from/env"},
                               {"HGP_DRIVE_C", "/env/c"},
                               {"HGP_DRIVE_D", "/env/d"}};
  const CommandLine command_line = Parsed(
      {"--line=serial:/dev/ttyS0", "--console=tty", "--home=/from/flag", "--drive=C:/flag/c"},
      variables);
  ASSERT_TRUE(command_line.line);
  EXPECT_EQ(Spelled(*command_line.line), "--line=serial:/dev/ttyS0");
  EXPECT_EQ(command_line.console, ConsoleChoice::kTty);
  EXPECT_EQ(command_line.home, "/from/flag");
  // Drives are merged letter by letter: the flag replaces C from the environment, but D, which no
  // flag names, is kept.
  EXPECT_EQ(command_line.drives, (platform::DriveMap{{'C', "/flag/c"}, {'D', "/env/d"}}));
}

TEST(CommandLine, BadInputGivesAMessageNamingTheOption) {
  struct Case {
    Arguments arguments;
    Variables variables;
    std::string message;
  };
  // A missing "=" and an empty value get different messages, as "--line" and "--line=" show. The
  // name is compared whole up to the "=", so --linex is unknown and not taken for --line.
  const Case cases[] = {
      {{"--bogus"}, {}, "unknown option --bogus (see --help)"},
      {{"-x", "DOOR.SYS"}, {}, "unknown option -x (see --help)"},
      {{"--line"}, {}, "--line needs a value, as in --line=..."},
      {{"--line="},
       {},
       "--line needs a value: stdio, socket:N, telnet:N, tcp:HOST:PORT, serial:DEVICE or none"},
      {{"--home"}, {}, "--home needs a value, as in --home=..."},
      {{"--home="}, {}, "--home needs a directory"},
      {{"--console="}, {}, "--console needs a value: auto, tty, none or a terminal device"},
      {{"--drive=C"},
       {},
       "--drive=C is not a drive letter, a colon and a directory, as in --drive=C:/srv/bbs"},
      {{"--drive=C:"},
       {},
       "--drive=C: is not a drive letter, a colon and a directory, as in --drive=C:/srv/bbs"},
      {{"--drive=1:/x"},
       {},
       "--drive=1:/x is not a drive letter, a colon and a directory, as in --drive=C:/srv/bbs"},
      {{"--preview"}, {}, "--preview needs a value, as in --preview=..."},
      {{"--preview="}, {}, "--preview needs a screen file"},
      {{"--preview-format=html"},
       {},
       "--preview-format=html is not a preview format: ansi, text or cells"},
      {{"--help=yes"}, {}, "--help takes no value"},
      {{"--version=2"}, {}, "--version takes no value"},
      {{"--linex=stdio"}, {}, "unknown option --linex (see --help)"},
  };
  for (const auto& c : cases) {
    const auto result = Parse(c.arguments, c.variables);
    // Has to stop the test here, because std::get on the wrong alternative throws; the message
    // tells which row it was.
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(result)) << c.message;
    EXPECT_EQ(std::get<CommandLineError>(result).message, c.message);
  }
}

TEST(CommandLine, HelpNamesEveryOptionWithItsVariableAndTheExitStatus) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with("Usage: haggleport [OPTIONS] [DROPFILE...]\n"));
  for (const char* text :
       {"--line=",           "HGP_LINE", "--console=",    "HGP_CONSOLE",    "--drive=X:DIR",
        "HGP_DRIVE_X",       "--home=",  "HGP_HOME",      "--preview=FILE", "--preview FILE",
        "--preview-format=", "--help",   "--version",     "Exit status",    "stdio",
        "socket:N",          "telnet:N", "tcp:HOST:PORT", "serial:DEVICE",  "none"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  size_t start = 0;
  // Walks the text line by line, the newline not counted in the width: the usage line has 41
  // characters, so end is 41 and the next start 42.
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    // Must be an ASSERT: with no newline left, end + 1 would wrap round to 0 and the loop would
    // begin again without end.
    ASSERT_NE(end, std::string::npos) << "every line ends";
    EXPECT_LE(end - start, 80u) << "fits a console: " << help.substr(start, end - start);
    start = end + 1;
  }
  EXPECT_EQ(VersionText(), "haggleport 1.41\n");
}

}  // namespace
}  // namespace hgp::startup
