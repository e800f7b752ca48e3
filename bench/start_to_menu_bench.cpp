// How long a caller waits from the door's start to the first thing asked of them, beside
// the floor: a trivial process started the same way on the same channel that sends the
// same bytes. The door runs as a BBS starts it, on a socket pair, on a home whose
// configuration names it in capitals (as the first-run set-up stores it) and with no
// start-up screen, so nothing waits for the caller on the way: the time is from exec to
// the last byte of the mail scan's "Press [ENTER] To Continue: ", the first prompt, after
// the drop file, the configuration, the registry, the lock-out list and the scan (the
// menu follows that Enter and is only a screen file more).
// Two registries: an empty one (a new caller, registered on the way), and one of 32,767
// callers with the caller the last of them, so the whole registry is read. With strace
// on the PATH it also counts the door's system calls from exec to that prompt.
//
//   bench_start_to_menu_bench [RUNS [PROGRAM]]   (50 runs and the door built beside it)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/text.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "support/program/drop_files.hpp"
#include "support/program/strace_counts.hpp"

namespace {

namespace fs = std::filesystem;
using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::TempDirectory;
using Clock = std::chrono::steady_clock;

constexpr int kFullRegistry = 32767;
// The first prompt's last bytes: the end of the mailbox, with no mail waiting.
constexpr std::string_view kMenuEnd = "Press [ENTER] To Continue: ";
constexpr std::string_view kTrivialFlag = "--send-file=";

std::string TraderName(int number) {
  return "Trader " + std::to_string(number);
}

// The door's home: its screens but the start-up screen, a configuration naming the home
// in capitals, a registry of `callers` and a DOOR.SYS for the last of them (for the
// first caller ever, with none).
void MakeHome(const TempDirectory& home, int callers) {
  home.Write("HGP-CONF.CFG", hgp::platform::UpperCase(home.str()) + "\r\nHARBOUR MASTER\r\n");
  // The mailbox and advert directories, as the set-up makes them: the mail scan at log-on
  // looks in MESSAGES.
  fs::create_directory(home.path() / "MESSAGES");
  fs::create_directory(home.path() / "ADDS");
  for (const auto& entry : fs::directory_iterator(fs::path(HGP_SOURCE_DIR) / "screens")) {
    if (entry.path().extension() == ".ANS" && entry.path().filename() != "HGP-EXEC.ANS") {
      fs::copy_file(entry.path(), home.path() / entry.path().filename());
    }
  }
  std::string registry;
  for (int number = 1; number <= callers; ++number) {
    registry += TraderName(number) + "\r\n" + std::to_string(number) + "\r\n";
  }
  if (callers > 0) home.Write("HGPUSERS.INF", registry);
  home.Write("DOOR.SYS", hgp::testing::WithCallerName(hgp::testing::CorpusDoorSys(),
                                                      TraderName(std::max(callers, 1))));
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// How a process timed is ended: a door stopped with SIGTERM, at once (a hang-up shows its
// notice for a second first); the trivial process, or a door under strace (which would
// take the signal for itself), by the caller hanging up.
enum class Ending { kStop, kHangUp };

// From the start of `program` to `wanted` received; the bytes received in `bytes`.
std::optional<double> TimeOneStart(const std::string& program, std::vector<std::string> arguments,
                                   std::string_view wanted, std::string* bytes = nullptr,
                                   Ending ending = Ending::kStop) {
  DoorStart start;
  start.program = program;
  start.arguments = std::move(arguments);
  const Clock::time_point started = Clock::now();
  DoorProcess process = DoorProcess::Start(start);
  if (!process.ReadUntil(wanted)) {
    std::fprintf(stderr, "%s never sent \"%s\":\n%s\n%s\n", program.c_str(),
                 std::string(wanted).c_str(), process.received().c_str(),
                 process.ErrorOutput().c_str());
    return std::nullopt;
  }
  const double took = Milliseconds(Clock::now() - started);
  if (bytes != nullptr) *bytes = process.received();
  if (ending == Ending::kStop) {
    kill(process.pid(), SIGTERM);
  } else {
    process.HangUp();
  }
  if (process.WaitForExit().value_or(-1) != 0) {
    std::fprintf(stderr, "%s did not exit with status 0\n", program.c_str());
    return std::nullopt;
  }
  return took;
}

struct Figures {
  double min, median, p90, max;
};

Figures Summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto at = [&](double fraction) {
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
  };
  return {values.front(), at(0.5), at(0.9), values.back()};
}

void Print(const char* what, const Figures& figures) {
  std::printf("  %-34s min %6.2f  median %6.2f  p90 %6.2f  max %6.2f\n", what, figures.min,
              figures.median, figures.p90, figures.max);
}

// The door's system calls from exec to the write of the menu's last bytes (a send
// holds a whole screen now, so strace shows each one whole), by strace;
// nothing when strace cannot run here.
std::optional<std::map<std::string, int>> TraceStartToMenu(
    const std::string& program, const std::vector<std::string>& arguments,
    const TempDirectory& scratch) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) return std::nullopt;
  const fs::path trace = scratch.path() / "door.strace";
  const fs::path wrapper =
      scratch.Write("traced-door", "#!/bin/sh\nexec strace -f -qq -s 8192 -o " + trace.string() +
                                       " " + program + " \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  if (!TimeOneStart(wrapper.string(), arguments, kMenuEnd, nullptr, Ending::kHangUp)) {
    return std::nullopt;
  }
  std::optional<std::map<std::string, int>> calls =
      hgp::testing::CountSystemCalls(hgp::testing::ReadFileBytes(trace), kMenuEnd);
  if (!calls) std::fprintf(stderr, "no write of the menu's end in the trace\n");
  return calls;
}

// What this program does when it runs as the trivial process: the bytes of a file, sent
// in one write on the descriptor of --line=socket:N.
int SendFile(int argc, char** argv) {
  int line = -1;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--line=socket:", 14) == 0) line = std::atoi(argv[i] + 14);
    if (std::strncmp(argv[i], kTrivialFlag.data(), kTrivialFlag.size()) == 0) {
      file = argv[i] + kTrivialFlag.size();
    }
  }
  const int descriptor = open(file, O_RDONLY | O_CLOEXEC);
  char bytes[65536];
  const ssize_t count = read(descriptor, bytes, sizeof bytes);
  if (line < 0 || count <= 0 || write(line, bytes, static_cast<size_t>(count)) != count) return 1;
  return 0;
}

bool Measure(const char* what, int callers, int runs, const std::string& program) {
  TempDirectory home;
  MakeHome(home, callers);
  const std::string registry_before = callers > 0 ? home.Read("HGPUSERS.INF") : "";
  const std::vector<std::string> arguments = {"--home=" + home.str(), "DOOR.SYS"};
  const auto fresh_registry = [&] {
    if (callers == 0) fs::remove(home.path() / "HGPUSERS.INF");
  };

  // The first start warms the page cache and gives the bytes the trivial process sends.
  std::string menu;
  fresh_registry();
  if (!TimeOneStart(program, arguments, kMenuEnd, &menu)) return false;
  menu = menu.substr(0, menu.find(kMenuEnd) + kMenuEnd.size());
  TempDirectory scratch;
  const fs::path bytes = scratch.Write("menu.bin", menu);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::vector<std::string> trivial_arguments = {std::string(kTrivialFlag) + bytes.string()};

  std::vector<double> door, trivial;
  for (int run = 0; run < runs; ++run) {
    fresh_registry();
    const std::optional<double> door_time = TimeOneStart(program, arguments, kMenuEnd);
    const std::optional<double> trivial_time =
        TimeOneStart(self, trivial_arguments, kMenuEnd, nullptr, Ending::kHangUp);
    if (!door_time || !trivial_time) return false;
    door.push_back(*door_time);
    trivial.push_back(*trivial_time);
  }
  if (callers > 0 && home.Read("HGPUSERS.INF") != registry_before) {
    std::fprintf(stderr, "the registry changed: the caller was not found as the last one\n");
    return false;
  }
  if (callers == 0 && home.Read("HGPUSERS.INF") != TraderName(1) + "\r\n1\r\n") {
    std::fprintf(stderr, "the new caller was not registered as number 1\n");
    return false;
  }
  const Figures door_figures = Summary(door), trivial_figures = Summary(trivial);
  std::printf("%s: exec to the first prompt's last byte, %zu bytes, %d runs each (ms)\n", what,
              menu.size(), runs);
  Print("the door", door_figures);
  Print("a trivial process, the same bytes", trivial_figures);
  std::printf("  door / trivial: min %.2f  median %.2f  (goal: 2 or less)\n",
              door_figures.min / trivial_figures.min, door_figures.median / trivial_figures.median);

  fresh_registry();
  if (const auto calls = TraceStartToMenu(program, arguments, scratch)) {
    std::printf("  system calls exec to the first prompt: %d (goal: under 150):\n   ",
                calls->at(""));
    std::vector<std::pair<int, std::string>> by_count;
    for (const auto& [name, count] : *calls) {
      if (!name.empty()) by_count.emplace_back(-count, name);
    }
    std::sort(by_count.begin(), by_count.end());
    for (const auto& [count, name] : by_count) std::printf(" %s %d", name.c_str(), -count);
    std::printf("\n");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kTrivialFlag.data(), kTrivialFlag.size()) == 0) {
      return SendFile(argc, argv);
    }
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const std::string program = argc > 2 ? argv[2] : HGP_PROGRAM;
  if (!Measure("empty registry, a new caller", 0, runs, program)) return 1;
  if (!Measure("registry of 32,767 callers, the last one calling", kFullRegistry, runs, program)) {
    return 1;
  }
  return 0;
}
