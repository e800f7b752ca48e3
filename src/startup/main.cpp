// haggleport: the classified-adverts door. main builds the Linux machine the door runs
// on (the caller's line, the sysop's console and keyboard, the clock, the files), runs
// the call, and gives everything back. Every way out ends with exit status 0, so the
// BBS always takes its caller back.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "call/probe_file.hpp"
#include "call/screen_file.hpp"
#include "doorkit/control/door_kit.hpp"
#include "monitor/linux_console.hpp"
#include "monitor/monitor_client.hpp"
#include "monitor/monitor_listener.hpp"
#include "monitor/sysop_seats.hpp"
#include "platform/files/door_error.hpp"
#include "platform/files/files.hpp"
#include "platform/files/linux_file_system.hpp"
#include "platform/os/linux_clock.hpp"
#include "platform/os/linux_keyboard.hpp"
#include "platform/os/linux_shell.hpp"
#include "platform/os/linux_wall_clock.hpp"
#include "platform/os/signals.hpp"
#include "platform/os/system_log.hpp"
#include "platform/pc/local_screen.hpp"
#include "serial/line_driver.hpp"
#include "serial/serial_driver.hpp"
#include "startup/command_line.hpp"
#include "startup/drop_file.hpp"
#include "startup/drop_file_error_screen.hpp"
#include "startup/line_choice.hpp"
#include "startup/line_option.hpp"
#include "startup/make_home.hpp"
#include "startup/no_drop_file.hpp"
#include "startup/preview.hpp"
#include "startup/start_up.hpp"
#include "startup/sysop_report.hpp"
#include "startup/tool_commands.hpp"

namespace {

using namespace hgp;

constexpr const char* kProgram = "haggleport";
constexpr int kConsoleSizeLookMilliseconds = 1000;
constexpr int kNotSetUpSendMilliseconds = 2000;

// Where the door's errors reach the sysop: the system log, and the sysop's terminal as
// far as what is known so far of the console and the line allows.
struct Sysop {
  startup::SysopReport& report;
  monitor::ConsoleSetting console;
  bool caller_may_be_on_stdio = true;  // until the line is known

  // Logs `message` and shows it, after `screen` when one is given, on the terminal.
  void Tell(const std::string& message,
            const std::function<void(std::ostream&, startup::ErrorScreenStyle)>& screen = {}) {
    report.Error(message);
    startup::SysopTerminal terminal =
        startup::SysopTerminal::Choose(console, caller_may_be_on_stdio);
    std::ostringstream text;
    if (screen) {
      screen(text, terminal.is_terminal() ? startup::ErrorScreenStyle::kTerminal
                                          : startup::ErrorScreenStyle::kPlain);
    }
    text << report.TakeForTerminal();
    terminal.Write(text.str());
  }
};

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  return buffer.data();
}

monitor::ConsoleSetting ConsoleSettingOf(const startup::CommandLine& options) {
  using Kind = monitor::ConsoleSetting::Kind;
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

monitor::SocketSetting MonitorSocketOf(const startup::CommandLine& options) {
  return monitor::ParseSocketSetting(options.monitor_socket ? options.monitor_socket->value
                                                            : std::string());
}

// The directory of the call's drop file, which tells the nodes of a board apart; the
// door's own directory for a call without one.
std::string NodeDirectory(const platform::Files& files, const call::CallerRecord& caller) {
  if (caller.DropFileKind == call::DropFileFormat::kNone) return files.CurrentDirectory();
  const std::string path = files.HostPath(caller.DropFilePath);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return files.CurrentDirectory();
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Preview(const startup::CommandLine& options, Sysop& sysop) {
  // Read as the door reads a screen file: a regular file only (a FIFO is never waited
  // on), and no more of it than the door would show.
  platform::LinuxFileSystem host;
  const platform::Files files(host, {}, CurrentDirectory());
  std::string bytes;
  try {
    bytes = files.ReadBytes(*options.preview, call::kScreenFileLimit);
  } catch (const platform::DoorError& failure) {
    sysop.Tell("cannot read the screen file " + *options.preview +
               " given to --preview: " + failure.what());
    return 0;
  }
  std::cout << startup::PreviewScreenFile(bytes, options.preview_format) << std::flush;
  return 0;
}

// A call without a drop file on a line that is not the sysop's own terminal: every
// caller would be the same "Unknown Name", share one mailbox and own each other's
// adverts. The sysop is told, the caller gets one plain line, and no call is made.
void RefuseWithoutDropFile(const std::optional<serial::LineSpec>& explicit_line, Sysop& sysop) {
  serial::LineSpec line;
  line.kind = serial::LineSpec::Kind::kStdio;
  if (explicit_line && explicit_line->kind != serial::LineSpec::Kind::kNone) line = *explicit_line;
  sysop.caller_may_be_on_stdio = line.kind == serial::LineSpec::Kind::kStdio;
  sysop.Tell("no drop file was given, and the call comes on " + serial::DescribeLineSpec(line) +
             ", not on the sysop's own terminal: the door takes no call without the caller's "
             "drop file (give its path as the last argument)");
  try {
    const std::unique_ptr<serial::LineDriver> caller =
        serial::OpenLine(line, serial::LineOptions{0, true});
    startup::SendWithin(*caller, startup::kNotSetUpText, kNotSetUpSendMilliseconds);
    caller->Close();
  } catch (const serial::LineOpenError& failure) {
    sysop.report.Error("the caller could not be told: " + std::string(failure.what()));
  }
}

int RunDoor(const startup::CommandLine& options,
            const std::optional<serial::LineSpec>& explicit_line, Sysop& sysop) {
  platform::LinuxFileSystem host;
  platform::Files files(host, options.drives, CurrentDirectory());

  startup::DropFileResult reading = startup::ReadDropFile(
      options.tail,
      [&](std::string_view path) {
        return call::FEXIST(files, path) ? platform::EntryKind::kFile : files.Stat(path).kind;
      },
      [&](std::string_view path, size_t limit) {
        return files.ReadBytes(path, {limit, platform::ReadLimit::Beyond::kLeft});
      });
  if (const auto* error = std::get_if<startup::DropFileError>(&reading)) {
    sysop.Tell(startup::DescribeDropFileError(*error),
               [&](std::ostream& out, startup::ErrorScreenStyle style) {
                 startup::WriteDropFileErrorScreen(out, error->path, style);
               });
    return 0;
  }
  startup::DropFileReading& read = std::get<startup::DropFileReading>(reading);
  call::CallerRecord& caller = read.caller;
  if (caller.DropFileKind == call::DropFileFormat::kNone &&
      !startup::LocalCallWithoutDropFile(explicit_line, isatty(STDIN_FILENO) == 1)) {
    RefuseWithoutDropFile(explicit_line, sysop);
    return 0;
  }

  const auto chosen = startup::ChooseCallLine(explicit_line, read, serial::KindOfHandle);
  if (const auto* refused = std::get_if<startup::LineChoiceError>(&chosen)) {
    sysop.Tell(refused->message);
    return 0;
  }
  const startup::LineChoice& choice = std::get<startup::LineChoice>(chosen);
  caller.PortText = choice.port_text;
  sysop.caller_may_be_on_stdio =
      choice.port_text != "0" && choice.line.kind == serial::LineSpec::Kind::kStdio;

  // The line is opened before the kit starts, so a line that cannot be opened is told
  // to the sysop plainly instead of reaching the caller as a fatal error.
  std::unique_ptr<serial::LineDriver> line;
  if (choice.port_text != "0") {
    try {
      line = serial::OpenLine(choice.line, serial::LineOptions{0, true});
    } catch (const serial::LineOpenError& failure) {
      sysop.Tell("cannot open the caller's line " + serial::DescribeLineSpec(choice.line) +
                 " (--line or HGP_LINE): " + failure.what());
      return 0;
    }
  }
  serial::SerialDriver serial([&line](const serial::LineOptions&) {
    return line ? std::move(line) : serial::MakeNullLine();
  });

  std::unique_ptr<monitor::LinuxConsole> console;
  try {
    console = monitor::LinuxConsole::Open(ConsoleSettingOf(options), CallerTerminal(choice.line));
  } catch (const platform::DoorError& failure) {
    sysop.console = {monitor::ConsoleSetting::Kind::kNone, ""};  // that console is no use
    sysop.Tell(std::string("cannot open the sysop's console (--console or HGP_CONSOLE): ") +
               failure.what());
    return 0;
  }

  platform::LocalScreen screen;
  platform::LinuxClock clock;
  platform::CallFacts facts;
  // The sysop's seats: the console, and the monitors that attach to the call.
  monitor::SysopSeats seats;
  std::unique_ptr<platform::LocalKeyboard> keyboard;
  std::unique_ptr<platform::Shell> shell;
  if (console) {
    keyboard = std::make_unique<platform::LinuxKeyboard>(console->descriptor());
    // One frame at most per wait, and never more often than the console's frame rate.
    // While the door sleeps the console's size is looked at once a second, so that a
    // terminal made larger or smaller is drawn again within a second.
    clock.AddFrameHook([&] {
      const int due = console->Present(screen);
      return due >= 0 ? due : kConsoleSizeLookMilliseconds;
    });
    shell = std::make_unique<platform::LinuxShell>(
        console->descriptor(),
        [&](const platform::LocalScreen& shown) { console->HandOver(shown); },
        [&] { console->Resume(); });
    seats.Add(*keyboard, *shell);
  }
  std::unique_ptr<monitor::MonitorListener> monitors;
  try {
    monitors = monitor::MonitorListener::Open(
        screen, {MonitorSocketOf(options),
                 NodeDirectory(files, caller),
                 [&](monitor::CallInfo& info) {
                   info.caller_name = caller.CallerName;
                   info.seconds_left = facts.seconds_left;
                 },
                 [&](const std::string& note) { sysop.report.Error(note); },
                 {}});
  } catch (const std::runtime_error& failure) {
    // The call goes on without monitors.
    sysop.report.Error(std::string("no monitor can watch this call (--monitor-socket or "
                                   "HGP_MONITOR_SOCKET): ") +
                       failure.what());
  }
  if (monitors) {
    clock.AddCompanion(*monitors);
    seats.Add(monitors->keyboard(), monitors->shell());
  }

  const platform::LinuxWallClock wall_clock;
  const doorkit::ExitReason ended = startup::RunCall(
      caller, doorkit::KitDevices{clock, screen, seats, serial, &seats.shell(), &facts}, files,
      wall_clock, [&](const std::string& message) { sysop.report.Error(message); });
  if (monitors) monitors->Close(doorkit::DescribeExitReason(ended));
  // What went wrong in the call is written once the console is given back, below the
  // last of the call, where the sysop reads it.
  const std::string told = sysop.report.TakeForTerminal();
  if (console) {
    console->Present(screen, monitor::Redraw::kNow);
    console->Restore();
    startup::SysopTerminal::OnConsole(console->descriptor()).Write(told);
  } else {
    startup::SysopTerminal::Choose(sysop.console, sysop.caller_may_be_on_stdio).Write(told);
  }
  return 0;
}

// Everything the program does with its command line; main catches what escapes.
int Main(int argc, char** argv, Sysop& sysop) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto parsed =
      startup::ParseCommandLine(arguments, [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr || *value == '\0') return std::nullopt;
        return std::string(value);
      });
  if (const auto* error = std::get_if<startup::CommandLineError>(&parsed)) {
    if (error->tool_command) {
      std::cerr << kProgram << ": " << error->message << " (try --help)\n";
      return 2;
    }
    if (error->sysop_command) {
      // A command the sysop typed: their terminal is no caller's.
      std::cerr << kProgram << ": " << error->message << " (try --help)\n";
      return 1;
    }
    sysop.Tell(error->message + " (try --help)");
    return 0;
  }
  const startup::CommandLine& options = std::get<startup::CommandLine>(parsed);
  sysop.console = ConsoleSettingOf(options);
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
  if (options.monitor) {
    const monitor::SocketSetting socket = MonitorSocketOf(options);
    monitor::MonitorRequest request{std::nullopt, options.tail};
    if (socket.kind == monitor::SocketSetting::Kind::kPath) request.socket = socket.path;
    return monitor::RunMonitorCommand(request, std::cout, std::cerr);
  }
  if (options.tool) {
    std::string typed = kProgram;
    for (const std::string& argument : arguments) typed += " " + argument;
    return startup::RunToolCommand(options, typed, CurrentDirectory(), std::cout, std::cerr);
  }
  // A line named outright that is not stdio leaves standard input and output free.
  const startup::ExplicitLineResult explicit_line = startup::ExplicitLine(options.line);
  const auto* named_line = std::get_if<std::optional<serial::LineSpec>>(&explicit_line);
  if (named_line && *named_line) {
    sysop.caller_may_be_on_stdio = (*named_line)->kind == serial::LineSpec::Kind::kStdio;
  }
  if (options.home && chdir(options.home->c_str()) != 0) {
    sysop.Tell("the home directory " + *options.home +
               " given by --home or HGP_HOME cannot be entered: " + std::strerror(errno));
    return 0;
  }
  if (options.preview) {
    sysop.caller_may_be_on_stdio = false;  // the sysop's own command: no call comes
    return Preview(options, sysop);
  }
  if (const auto* error = std::get_if<startup::LineOptionError>(&explicit_line)) {
    sysop.Tell(error->message);
    return 0;
  }
  return RunDoor(options, *named_line, sysop);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    platform::InstallSignalHandlers();
    platform::LinuxSystemLog log(kProgram);
    startup::SysopReport report(log, CurrentDirectory());
    Sysop sysop{report, {}};
    try {
      return Main(argc, argv, sysop);
    } catch (const std::exception& failure) {
      // Only a failure before the kit has started gets here; after it, the fatal-error
      // screen has ended the call in order.
      sysop.Tell(std::string("stopped: ") + failure.what());
    } catch (...) {
      sysop.Tell("stopped by a failure of no known kind");
    }
  } catch (...) {
    // Even the report of the failure failed: the board still gets its caller back.
  }
  platform::RestoreRegisteredTerminals();
  return 0;
}
