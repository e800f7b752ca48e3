// Real door processes waiting for a caller who types nothing: the CPU each burns and how
// often it wakes, at the line editor (its first set-up question) and at the main menu,
// headless, with a sysop's console, and with a monitor attached, side by side. Then how
// fast a caller's key comes back as an echo over a TCP loopback connection, beside a
// trivial echo process on the same kind of connection, and again while a monitor is
// attached and never reads, with the door's memory before and after.
// Usage: bench_idle_door_bench [IDLE_SECONDS [ROUNDS [STALL_SECONDS [PROGRAM]]]].
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "monitor/monitor_protocol.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::DoorSysFile;
using hgp::testing::TempDirectory;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what);
}

std::string Errno(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string Printable(const std::string& bytes) {
  std::string text = "\"";
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    }
  }
  return text + "\"";
}

// CPU figures of the door, summed over its threads.
struct CpuSample {
  double stat_seconds = 0;       // utime + stime of /proc/PID/stat, in clock ticks
  double schedstat_seconds = 0;  // time on a CPU from /proc/PID/task/*/schedstat, in ns
  long wakeups = 0;              // voluntary context switches: each is a sleep and a wake
  int threads = 0;
};

CpuSample SampleCpu(pid_t pid) {
  CpuSample sample;
  const fs::path process = fs::path("/proc") / std::to_string(pid);
  std::ifstream stat(process / "stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name_end = text.rfind(')');  // the command name may hold blanks
  if (name_end == std::string::npos) Fail("cannot read " + (process / "stat").string());
  std::istringstream fields(text.substr(name_end + 2));
  // From field 3 (state) on; utime and stime are fields 14 and 15.
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stoull(field);
    if (number == 15) stime = std::stoull(field);
  }
  sample.stat_seconds =
      static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));

  for (const auto& task : fs::directory_iterator(process / "task")) {
    ++sample.threads;
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long on_cpu_ns = 0;
    if (schedstat >> on_cpu_ns) sample.schedstat_seconds += static_cast<double>(on_cpu_ns) / 1e9;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        sample.wakeups += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return sample;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// While the door idles, this thread does nothing but wake once a tick (55 ms) in poll(),
// as the door's wait does: what any such wait costs on this host, for comparison.
// Returns the CPU seconds it used.
double BarePollLoop(Clock::time_point until) {
  int never[2];
  if (pipe(never) != 0) Fail(Errno("pipe"));
  const double start = ThreadCpuSeconds();
  pollfd watched{never[0], POLLIN, 0};
  for (auto now = Clock::now(); now < until; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    poll(&watched, 1, static_cast<int>(std::min<long long>(55, left + 1)));
  }
  const double used = ThreadCpuSeconds() - start;
  close(never[0]);
  close(never[1]);
  return used;
}

// One idle door to watch, and what it is waiting at.
struct IdleDoor {
  const char* what;
  pid_t pid;
};

void MeasureIdle(const std::vector<IdleDoor>& doors, int seconds) {
  std::vector<CpuSample> before;
  for (const IdleDoor& door : doors) before.push_back(SampleCpu(door.pid));
  const auto start = Clock::now();
  const double floor_cpu = BarePollLoop(start + std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "idle for %.1f s, side by side; this host's floor: %.4f%% of one core for a bare\n"
      "poll() loop of one tick\n",
      wall, 100.0 * floor_cpu / wall);
  for (size_t index = 0; index < doors.size(); ++index) {
    const CpuSample after = SampleCpu(doors[index].pid);
    const double cpu = after.stat_seconds - before[index].stat_seconds;
    const double on_cpu = after.schedstat_seconds - before[index].schedstat_seconds;
    const long wakeups = after.wakeups - before[index].wakeups;
    std::printf("  %s (%d thread%s)\n", doors[index].what, after.threads,
                after.threads == 1 ? "" : "s");
    std::printf("    CPU (utime+stime): %.3f s = %.4f%% of one core (target < 0.1%%)\n", cpu,
                100.0 * cpu / wall);
    std::printf("    CPU (schedstat):   %.6f s = %.5f%% of one core\n", on_cpu,
                100.0 * on_cpu / wall);
    std::printf(
        "    wake-ups:          %ld = %.3f a second, one every %.1f s (target: 10 s or more)\n",
        wakeups, static_cast<double>(wakeups) / wall,
        wakeups > 0 ? wall / static_cast<double>(wakeups) : wall);
  }
}

// Reads from the door until `wanted` has come, or fails after `timeout_ms` without it.
void ReadUntil(DoorProcess& door, std::string_view wanted, int timeout_ms) {
  if (!door.ReadUntil(wanted, std::chrono::milliseconds(timeout_ms))) {
    const std::string& sent = door.received();
    Fail("no " + Printable(std::string(wanted)) + " from the door; it sent " +
         Printable(sent.substr(sent.size() > 200 ? sent.size() - 200 : 0)));
  }
}

// Key-to-echo times in microseconds, sorted. The caller types a line of 70 letters into
// the field and rubs it out again with 70 backspaces, over and over, each key timed, so
// that the local screen changes by dozens of cells between two frames: `keys` keys, or
// as many as fit in `seconds` when that is given. `typed` counts the keys of every call,
// so each goes on where the last left the field.
std::vector<double> MeasureEcho(DoorProcess& door, long& typed, int keys, double seconds = 0) {
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(keys));
  const auto start = Clock::now();
  for (int key = 0;; ++key, ++typed) {
    if (seconds > 0 ? std::chrono::duration<double>(Clock::now() - start).count() >= seconds
                    : key >= keys) {
      break;
    }
    const long place = typed % 140;
    const char letter = static_cast<char>('a' + typed % 26);
    const auto sent = Clock::now();
    if (place < 70) {
      door.Send(std::string(1, letter));
      ReadUntil(door, std::string(1, letter), 5000);
    } else {
      door.Send("\b");
      ReadUntil(door, "\b \b", 5000);
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  std::sort(micros.begin(), micros.end());
  return micros;
}

void PrintEcho(const char* what, const std::vector<double>& micros) {
  auto at = [&](double fraction) {
    return micros[std::min(micros.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(micros.size())))];
  };
  std::printf("echo of a key at InputLine over TCP loopback, %s, %zu keys\n", what, micros.size());
  std::printf("  median %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us (target < 1000 us)\n",
              at(0.5), at(0.99), at(0.999), micros.back());
}

// The door's resident memory and its high-water mark, in kilobytes.
struct Memory {
  long resident_kb = 0;
  long peak_kb = 0;
};

Memory SampleMemory(pid_t pid) {
  Memory memory;
  std::ifstream status(fs::path("/proc") / std::to_string(pid) / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) memory.resident_kb = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) memory.peak_kb = std::stol(line.substr(6));
  }
  return memory;
}

// A sysop's monitor that attaches and then reads nothing at all (until CatchUp).
int AttachStalledMonitor(const fs::path& runtime) {
  const fs::path directory = runtime / "haggleport";
  std::string path;
  for (int tries = 0; tries < 100 && path.empty(); ++tries) {
    for (const auto& entry : fs::directory_iterator(directory)) path = entry.path().string();
    if (path.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (path.empty()) Fail("the door made no monitor socket in " + directory.string());
  const int monitor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (monitor < 0 || connect(monitor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Fail(Errno("connect to " + path));
  const std::string greeting = hgp::monitor::GreetingLine(hgp::monitor::MonitorGreeting{
      hgp::monitor::kProtocolVersion, hgp::monitor::Purpose::kAttach, false});
  if (write(monitor, greeting.data(), greeting.size()) != static_cast<ssize_t>(greeting.size()))
    Fail(Errno("greet the door"));
  return monitor;
}

// Reads what the stalled monitor was sent at last: how many frames, how many of them
// whole screens, and whether it ends with the whole screen the door owes it.
void CatchUp(int monitor) {
  int waiting = 0;
  ioctl(monitor, FIONREAD, &waiting);
  hgp::monitor::MessageReader reader;
  std::optional<std::string> line;
  int frames = 0, whole = 0;
  bool last_whole = false;
  char buffer[8192];
  for (;;) {
    pollfd watched{monitor, POLLIN, 0};
    if (poll(&watched, 1, 300) <= 0) break;  // the door has sent what it had
    const ssize_t got = read(monitor, buffer, sizeof buffer);
    if (got <= 0) break;
    reader.Feed(std::string_view(buffer, static_cast<size_t>(got)));
    if (!line) line = reader.TakeLine();
    if (!line) continue;
    while (auto message = reader.TakeMessage()) {
      if (message->type != hgp::monitor::MessageType::kFrame) continue;
      ++frames;
      last_whole = !message->payload.empty() && (message->payload[0] & 1);
      if (last_whole) ++whole;
    }
  }
  std::printf(
      "  the stalled monitor had %d bytes waiting in its socket; read at last: %d frames,"
      " %d of them whole screens, the last %s\n",
      waiting, frames, whole, last_whole ? "a whole screen" : "a change");
}

// A door at its first set-up question (the line editor), in `scratch`/`name`, its monitor
// socket in a runtime directory of its own there.
DoorProcess StartAtField(const std::string& program, const fs::path& scratch,
                         const std::string& name, hgp::testing::ConsoleKind console) {
  fs::create_directories(scratch / name / "home");
  fs::create_directories(scratch / name / "runtime");
  DoorStart start;
  start.program = program;
  start.line = hgp::testing::LineKind::kTcpLoopback;
  start.console = console;
  start.arguments = {"--home=" + (scratch / name / "home").string(), "--",
                     (scratch / "DOOR.SYS").string()};
  start.environment = {"XDG_RUNTIME_DIR=" + (scratch / name / "runtime").string()};
  DoorProcess door = DoorProcess::Start(start);
  ReadUntil(door, "(EG: C:\\RA\\HGPORT):", 10000);
  ReadUntil(door, "\x1b[79D", 10000);
  // Anything after the field codes would mean the door is not simply waiting.
  const size_t at_field = door.received().size();
  door.ReadUntil("\x01 nothing the door sends", std::chrono::milliseconds(200));
  if (door.received().size() != at_field) {
    std::printf("note: %zu more bytes after the field\n", door.received().size() - at_field);
  }
  return door;
}

// A door at the main menu, which polls for its keys.
DoorProcess StartAtMenu(const std::string& program, const fs::path& scratch) {
  const TempDirectory home;
  hgp::testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
  fs::create_directories(scratch / "menu");
  fs::copy(home.path(), scratch / "menu" / "home", fs::copy_options::recursive);
  DoorStart start;
  start.program = program;
  start.line = hgp::testing::LineKind::kTcpLoopback;
  start.arguments = {"--home=" + (scratch / "menu" / "home").string(), "DOOR.SYS"};
  start.environment = {"XDG_RUNTIME_DIR=" + (scratch / "menu").string()};
  DoorProcess door = DoorProcess::Start(start);
  ReadUntil(door, "Enter: ", 10000);
  door.Send("\r");
  // The mailbox scanned at log-on, and its end's prompt, come before the menu.
  ReadUntil(door, "Press [ENTER] To Continue: ", 10000);
  door.Send("\r");
  ReadUntil(door, "1.41.", 10000);
  return door;
}

// What this program does as the trivial echo process: every byte that comes on the
// descriptor of --line=socket:N goes back as the door echoes it, a backspace as "\b \b".
int Echo(int argc, char** argv) {
  int line = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--line=socket:", 14) == 0) line = std::atoi(argv[i] + 14);
  }
  char byte;
  while (read(line, &byte, 1) == 1) {
    const std::string echo = byte == '\b' ? "\b \b" : std::string(1, byte);
    if (write(line, echo.data(), echo.size()) != static_cast<ssize_t>(echo.size())) return 1;
  }
  return 0;
}

bool Stop(DoorProcess& door, const char* what) {
  // SIGTERM, then the exit status; a door that does not go within ten seconds is killed.
  kill(door.pid(), SIGTERM);
  if (door.WaitForExit(std::chrono::seconds(10)) == 0) return true;
  const int wait_status = door.wait_status();
  std::printf("%s ended badly: %s %d\n", what, WIFEXITED(wait_status) ? "exit status" : "signal",
              WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status));
  return false;
}

int Run(int idle_seconds, int rounds, int stall_seconds, const std::string& program) {
  signal(SIGPIPE, SIG_IGN);
  TempDirectory scratch;
  scratch.Write("DOOR.SYS", DoorSysFile({.name = "Bench Caller", .lines = 52}));
  using hgp::testing::ConsoleKind;
  DoorProcess door = StartAtField(program, scratch.path(), "field", ConsoleKind::kNone);
  DoorProcess menu = StartAtMenu(program, scratch.path());
  DoorProcess with_console = StartAtField(program, scratch.path(), "console", ConsoleKind::kDevice);
  DoorProcess with_monitor = StartAtField(program, scratch.path(), "monitored", ConsoleKind::kNone);
  const int idle_monitor = AttachStalledMonitor(scratch.path() / "monitored" / "runtime");

  try {
    MeasureIdle({{"at the line editor, no console", door.pid()},
                 {"at the main menu, no console", menu.pid()},
                 {"at the line editor, a console attached", with_console.pid()},
                 {"at the line editor, a monitor attached", with_monitor.pid()}},
                idle_seconds);
    close(idle_monitor);
    if (!Stop(menu, "the door at the menu") || !Stop(with_console, "the door with a console") ||
        !Stop(with_monitor, "the door with a monitor")) {
      return 1;
    }

    // The floor for the echo: a trivial process on the same kind of connection.
    DoorStart trivial_start;
    trivial_start.program = fs::read_symlink("/proc/self/exe").string();
    trivial_start.line = hgp::testing::LineKind::kTcpLoopback;
    trivial_start.arguments = {"--echo"};
    DoorProcess trivial = DoorProcess::Start(trivial_start);
    long trivial_typed = 0;
    PrintEcho("a trivial echo process", MeasureEcho(trivial, trivial_typed, rounds));
    PrintEcho("a trivial echo process, timed",
              MeasureEcho(trivial, trivial_typed, 0, stall_seconds));
    trivial.HangUp();
    trivial.WaitForExit();

    const Memory before = SampleMemory(door.pid());
    long typed = 0;
    PrintEcho("no monitor", MeasureEcho(door, typed, rounds));
    PrintEcho("no monitor, timed", MeasureEcho(door, typed, 0, stall_seconds));
    const Memory without = SampleMemory(door.pid());
    const int monitor = AttachStalledMonitor(scratch.path() / "field" / "runtime");
    PrintEcho("a monitor attached that never reads", MeasureEcho(door, typed, 0, stall_seconds));
    const Memory with = SampleMemory(door.pid());
    std::printf(
        "door's memory (VmRSS / VmHWM): %ld / %ld KB at the prompt, %ld / %ld KB after "
        "the echo without a monitor, %ld / %ld KB after %d s with the stalled one\n",
        before.resident_kb, before.peak_kb, without.resident_kb, without.peak_kb, with.resident_kb,
        with.peak_kb, stall_seconds);
    CatchUp(monitor);
    close(monitor);
  } catch (...) {
    std::fprintf(stderr, "door's log:\n%s%s\n", door.StandardOutput().c_str(),
                 door.ErrorOutput().c_str());
    throw;
  }
  const bool stopped = Stop(door, "the door");
  std::printf("whole run: %.3f s CPU (rusage of the door)\n", door.cpu_seconds());
  if (!stopped) return 1;
  std::printf("door left on SIGTERM with exit status 0\n");
  return 0;
}

int Number(const char* text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value <= 0 || value > 100000)
    Fail(std::string(what) + " must be a positive whole number: " + text);
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::strcmp(argv[argc - 1], "--echo") == 0) return Echo(argc, argv);
    if (argc > 5) {
      Fail("usage: bench_idle_door_bench [IDLE_SECONDS [ROUNDS [STALL_SECONDS [PROGRAM]]]]");
    }
    const int idle_seconds = argc > 1 ? Number(argv[1], "IDLE_SECONDS") : 120;
    const int rounds = argc > 2 ? Number(argv[2], "ROUNDS") : 2000;
    const int stall_seconds = argc > 3 ? Number(argv[3], "STALL_SECONDS") : 60;
    return Run(idle_seconds, rounds, stall_seconds, argc > 4 ? argv[4] : HGP_PROGRAM);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_idle_door_bench: %s\n", failure.what());
    return 1;
  }
}
