// A real door process waiting at its first set-up question: the CPU it burns while the
// caller types nothing, and how fast a caller's key comes back as an echo over a TCP
// loopback connection. Usage: bench_idle_door_bench [IDLE_SECONDS [ROUNDS]].
#include <poll.h>
#include <signal.h>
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

#include "support/door_process.hpp"
#include "support/drop_files.hpp"
#include "support/temp_directory.hpp"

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

void MeasureIdle(pid_t pid, int seconds) {
  const CpuSample before = SampleCpu(pid);
  const auto start = Clock::now();
  const double floor_cpu = BarePollLoop(start + std::chrono::seconds(seconds));
  const CpuSample after = SampleCpu(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();

  const double cpu = after.stat_seconds - before.stat_seconds;
  const double on_cpu = after.schedstat_seconds - before.schedstat_seconds;
  std::printf("idle at InputLine for %.1f s (%d thread%s)\n", wall, after.threads,
              after.threads == 1 ? "" : "s");
  std::printf("  CPU (utime+stime):     %.3f s = %.4f%% of one core (target < 0.1%%)\n", cpu,
              100.0 * cpu / wall);
  std::printf("  CPU (schedstat):       %.6f s = %.4f%% of one core\n", on_cpu,
              100.0 * on_cpu / wall);
  std::printf("  wake-ups:              %ld = %.1f a second\n", after.wakeups - before.wakeups,
              static_cast<double>(after.wakeups - before.wakeups) / wall);
  std::printf("  this host's floor:     %.4f%% of one core for a bare poll() loop of one tick\n",
              100.0 * floor_cpu / wall);
}

// Reads from the door until `wanted` has come, or fails after `timeout_ms` without it.
void ReadUntil(DoorProcess& door, std::string_view wanted, int timeout_ms) {
  if (!door.ReadUntil(wanted, std::chrono::milliseconds(timeout_ms))) {
    const std::string& sent = door.received();
    Fail("no " + Printable(std::string(wanted)) + " from the door; it sent " +
         Printable(sent.substr(sent.size() > 200 ? sent.size() - 200 : 0)));
  }
}

void MeasureEcho(DoorProcess& door, int rounds) {
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(rounds));
  for (int round = 0; round < rounds; ++round) {
    const auto sent = Clock::now();
    door.Send("x");
    ReadUntil(door, "x", 5000);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    door.Send("\b");
    ReadUntil(door, "\b \b", 5000);
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&](double fraction) {
    return micros[std::min(micros.size() - 1,
                           static_cast<size_t>(fraction * static_cast<double>(micros.size())))];
  };
  std::printf("echo of a key at InputLine over TCP loopback, %d rounds\n", rounds);
  std::printf("  median %.1f us, p99 %.1f us, max %.1f us (target < 1000 us)\n", at(0.5), at(0.99),
              micros.back());
}

int Run(int idle_seconds, int rounds) {
  signal(SIGPIPE, SIG_IGN);
  TempDirectory scratch;
  scratch.Write("DOOR.SYS", DoorSysFile({.name = "Bench Caller", .lines = 52}));
  fs::create_directory(scratch.path() / "home");
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.line = hgp::testing::LineKind::kTcpLoopback;
  start.arguments = {"--home=" + (scratch.path() / "home").string(), "--",
                     (scratch.path() / "DOOR.SYS").string()};
  DoorProcess door = DoorProcess::Start(start);

  try {
    ReadUntil(door, "(EG: C:\\RA\\HGPORT):", 10000);
    ReadUntil(door, "\x1b[79D", 10000);
    // Anything after the field codes would mean the door is not simply waiting.
    const size_t at_field = door.received().size();
    door.ReadUntil("\x01 nothing the door sends", std::chrono::milliseconds(200));
    if (door.received().size() != at_field) {
      std::printf("note: %zu more bytes after the field\n", door.received().size() - at_field);
    }
    MeasureIdle(door.pid(), idle_seconds);
    MeasureEcho(door, rounds);
  } catch (...) {
    std::fprintf(stderr, "door's log:\n%s%s\n", door.StandardOutput().c_str(),
                 door.ErrorOutput().c_str());
    throw;
  }

  // SIGTERM, then the exit status; a door that does not go within ten seconds is killed.
  kill(door.pid(), SIGTERM);
  const std::optional<int> status = door.WaitForExit(std::chrono::seconds(10));
  std::printf("whole run: %.3f s CPU (rusage of the door)\n", door.cpu_seconds());
  if (status == 0) {
    std::printf("door left on SIGTERM with exit status 0\n");
    return 0;
  }
  const int wait_status = door.wait_status();
  std::printf("door ended badly: %s %d\n", WIFEXITED(wait_status) ? "exit status" : "signal",
              WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status));
  return 1;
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
    if (argc > 3) Fail("usage: bench_idle_door_bench [IDLE_SECONDS [ROUNDS]]");
    const int idle_seconds = argc > 1 ? Number(argv[1], "IDLE_SECONDS") : 60;
    const int rounds = argc > 2 ? Number(argv[2], "ROUNDS") : 2000;
    return Run(idle_seconds, rounds);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_idle_door_bench: %s\n", failure.what());
    return 1;
  }
}
