// haggleport: the classified-adverts door. main builds the Linux machine the door runs
// on (the caller's line, the sysop's console and keyboard, the clock, the files), runs
// the call, and gives everything back. Every way out ends with exit status 0, so the
// BBS always takes its caller back.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "doorkit/control/door_kit.hpp"
#include "platform/door_error.hpp"
#include "platform/files.hpp"
#include "platform/linux_clock.hpp"
#include "platform/linux_console.hpp"
#include "platform/linux_file_system.hpp"
#include "platform/linux_keyboard.hpp"
#include "platform/linux_shell.hpp"
#include "platform/local_screen.hpp"
#include "platform/signals.hpp"
#include "serial/line_driver.hpp"
#include "serial/serial_driver.hpp"
#include "startup/command_line.hpp"
#include "startup/drop_file.hpp"
#include "startup/drop_file_error_screen.hpp"
#include "startup/line_choice.hpp"
#include "startup/line_option.hpp"
#include "startup/make_home.hpp"
#include "startup/preview.hpp"
#include "startup/probe_file.hpp"
#include "startup/start_up.hpp"

namespace {

using namespace hgp;

constexpr const char* kProgram = "haggleport";

void Complain(const std::string& message) {
  std::cerr << kProgram << ": " << message << '\n';
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

platform::ConsoleSetting ConsoleSettingOf(const startup::CommandLine& options) {
  using Kind = platform::ConsoleSetting::Kind;
  switch (options.console) {
    case startup::ConsoleChoice::kTty:
      return {Kind::kTty, ""};
    case startup::ConsoleChoice::kNone:
      return {Kind::kNone, ""};
    case startup::ConsoleChoice::kDevice:
      return {Kind::kDevice, options.console_device};
    case startup::ConsoleChoice::kAuto:
      break;
  }
  return {Kind::kAuto, ""};
}

// The caller's terminal, when the call comes on standard input: the sysop's console
// must never be the same terminal.
int CallerTerminal(const serial::LineSpec& line) {
  return line.kind == serial::LineSpec::Kind::kStdio ? STDIN_FILENO : -1;
}

int Preview(const startup::CommandLine& options) {
  std::ifstream file(*options.preview, std::ios::binary);
  if (!file) {
    Complain("cannot read the screen file " + *options.preview + " given to --preview");
    return 0;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::cout << startup::PreviewScreenFile(bytes.str(), options.preview_format) << std::flush;
  return 0;
}

// The drop-file error screen goes to the sysop, never to the caller: on stderr, unless
// stderr is the caller's own terminal.
void ShowDropFileError(const startup::DropFileError& error,
                       const std::optional<serial::LineSpec>& explicit_line) {
  const bool stderr_is_caller =
      explicit_line && explicit_line->kind == serial::LineSpec::Kind::kStdio &&
      isatty(STDERR_FILENO) && isatty(STDIN_FILENO) &&
      platform::SameTerminal(
          platform::IdentityOf(STDERR_FILENO).value_or(platform::TerminalIdentity{}),
          platform::IdentityOf(STDIN_FILENO).value_or(platform::TerminalIdentity{}));
  if (stderr_is_caller) return;
  startup::WriteDropFileErrorScreen(std::cerr, error.path,
                                    isatty(STDERR_FILENO) ? startup::ErrorScreenStyle::kTerminal
                                                          : startup::ErrorScreenStyle::kPlain);
  std::cerr << std::flush;
}

int RunDoor(const startup::CommandLine& options) {
  platform::LinuxFileSystem host;
  platform::Files files(host, options.drives, CurrentDirectory());

  const startup::ExplicitLineResult explicit_line = startup::ExplicitLine(options.line);
  if (!explicit_line.error.empty()) {
    Complain(explicit_line.error);
    return 0;
  }

  startup::DropFileResult reading = startup::ReadDropFile(
      options.tail, [&](std::string_view path) { return startup::FEXIST(files, path); },
      [&](std::string_view path) {
        platform::LineReader reader = files.OpenForReading(path, platform::LineBreaks::kCrLfOrLf);
        std::vector<std::string> lines;
        while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
        return lines;
      });
  if (const auto* error = std::get_if<startup::DropFileError>(&reading)) {
    ShowDropFileError(*error, explicit_line.line);
    return 0;
  }
  auto& [caller, named_line] = std::get<startup::DropFileReading>(reading);

  const startup::LineChoice choice =
      startup::ChooseLine(explicit_line.line, named_line, caller.PortText);
  caller.PortText = choice.port_text;

  // The line is opened before the kit starts, so a line that cannot be opened is told
  // to the sysop plainly instead of reaching the caller as a fatal error.
  std::unique_ptr<serial::LineDriver> line;
  if (choice.port_text != "0") {
    try {
      line = serial::OpenLine(choice.line, serial::LineOptions{0, true});
    } catch (const serial::LineOpenError& failure) {
      Complain("cannot open the caller's line " + serial::DescribeLineSpec(choice.line) +
               " (--line or HGP_LINE): " + failure.what());
      return 0;
    }
  }
  serial::SerialDriver serial([&line](const serial::LineOptions&) {
    return line ? std::move(line) : serial::MakeNullLine();
  });

  std::unique_ptr<platform::LinuxConsole> console;
  try {
    console = platform::LinuxConsole::Open(ConsoleSettingOf(options), CallerTerminal(choice.line));
  } catch (const platform::DoorError& failure) {
    Complain(std::string("cannot open the sysop's console (--console or HGP_CONSOLE): ") +
             failure.what());
    return 0;
  }

  platform::LocalScreen screen;
  platform::LinuxClock clock;
  std::unique_ptr<platform::LocalKeyboard> keyboard;
  std::unique_ptr<platform::Shell> shell;
  if (console) {
    keyboard = std::make_unique<platform::LinuxKeyboard>(console->descriptor());
    // One frame at most per wait, and never more often than the console's frame rate.
    clock.SetFrameHook([&] { return console->Present(screen); });
    shell = std::make_unique<platform::LinuxShell>([&] { console->Suspend(); },
                                                   [&] { console->Resume(); });
  } else {
    keyboard = std::make_unique<platform::NoKeyboard>();
    shell = std::make_unique<platform::NoShell>();
  }

  startup::RunCall(caller, doorkit::KitDevices{clock, screen, *keyboard, serial, shell.get()},
                   files);
  if (console) console->Present(screen, platform::Redraw::kNow);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::InstallSignalHandlers();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed =
      startup::ParseCommandLine(arguments, [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr || *value == '\0') return std::nullopt;
        return std::string(value);
      });
  if (const auto* error = std::get_if<startup::CommandLineError>(&parsed)) {
    Complain(error->message + " (try --help)");
    return error->sysop_command ? 1 : 0;
  }
  const startup::CommandLine& options = std::get<startup::CommandLine>(parsed);
  if (options.help) {
    std::cout << startup::HelpText();
    return 0;
  }
  if (options.version) {
    std::cout << startup::VersionText();
    return 0;
  }
  if (options.make_home) {
    return startup::MakeHomeCommand(options, CurrentDirectory(), std::cout, std::cerr);
  }
  if (options.home && chdir(options.home->c_str()) != 0) {
    Complain("the home directory " + *options.home +
             " given by --home or HGP_HOME cannot be entered: " + std::strerror(errno));
    return 0;
  }
  if (options.preview) return Preview(options);
  try {
    return RunDoor(options);
  } catch (const std::exception& failure) {
    // Only a failure before the kit has started gets here; after it, the fatal-error
    // screen has ended the call in order.
    Complain(std::string("stopped: ") + failure.what());
  }
  platform::RestoreRegisteredTerminals();
  return 0;
}
