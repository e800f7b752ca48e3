// A real door process waiting at its first set-up question: the CPU it burns while the
// caller types nothing, how fast a caller's key comes back as an echo over a TCP
// loopback connection, and both again while a sysop's monitor is attached and never
// reads, with the door's memory before and after.
// Usage: bench_idle_door_bench [IDLE_SECONDS [ROUNDS [STALL_SECONDS]]].
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <time.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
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

#include "platform/monitor_protocol.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The 52-line DOOR.SYS of a caller on COM1: with an hour left.
std::string DoorSys() {
  const char* lines[52] = {
      "COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Bench Caller",  // 1-10
      "Loopback", "000-000-0000", "000-000-0000", "", "10", "1", "01/01/24", "3600",
      "60", "GR",                                                                 // 11-20
      "24", "N", "", "1", "01/01/99", "1", "Z", "0", "0", "0",                    // 21-30
      "9999", "01/01/80", "C:\\BBS\\", "C:\\BBS\\GEN\\", "Sysop", "bench", "00:00", "Y",
      "N", "Y",                                                                   // 31-40
      "7", "0", "01/01/24", "12:00", "12:00", "9999", "0", "0", "0", "",          // 41-50
      "0", "0"};
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// A scratch directory with an empty home and the drop file, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "hgp-idle-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail(Errno("mkdtemp"));
    root_ = pattern;
    fs::create_directory(home());
    std::ofstream(drop_file(), std::ios::binary) << DoorSys();
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path home() const { return root_ / "home"; }
  fs::path drop_file() const { return root_ / "DOOR.SYS"; }
  fs::path log() const { return root_ / "door.log"; }
  // The door's XDG_RUNTIME_DIR: its monitor socket is made in haggleport/ there.
  fs::path runtime() const { return root_; }

 private:
  fs::path root_;
};

// A connected TCP loopback pair: our end and the door's.
struct Loopback {
  int ours = -1;
  int doors = -1;
};

Loopback ConnectLoopback() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) Fail(Errno("socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    Fail(Errno("listen on 127.0.0.1"));
  }
  Loopback pair;
  pair.ours = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (pair.ours < 0 || connect(pair.ours, reinterpret_cast<sockaddr*>(&address), length) != 0)
    Fail(Errno("connect"));
  pair.doors = accept(listener, nullptr, nullptr);  // inherited by the door: no CLOEXEC
  if (pair.doors < 0) Fail(Errno("accept"));
  close(listener);
  // Our key goes out at once; the door's own end is left as the door sets it.
  const int on = 1;
  setsockopt(pair.ours, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return pair;
}

pid_t StartDoor(const Scratch& scratch, int line) {
  const std::vector<std::string> arguments = {
      HGP_PROGRAM, "--line=socket:" + std::to_string(line), "--console=none",
      "--home=" + scratch.home().string(), "--", scratch.drop_file().string()};
  const pid_t pid = fork();
  if (pid < 0) Fail(Errno("fork"));
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int log = open(scratch.log().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (null < 0 || log < 0) _exit(127);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    setenv("XDG_RUNTIME_DIR", scratch.runtime().c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Reads from the door until `wanted` has arrived in what was read since the call, or
// fails after `timeout_ms` without it.
class DoorOutput {
 public:
  explicit DoorOutput(int socket) : socket_(socket) {}

  void ReadUntil(const std::string& wanted, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const size_t found = pending_.find(wanted);
      if (found != std::string::npos) {
        pending_.erase(0, found + wanted.size());
        return;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd watched{socket_, POLLIN, 0};
      const int ready = left > 0 ? poll(&watched, 1, static_cast<int>(left)) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) Fail("no " + Printable(wanted) + " from the door; it sent " + Printable(pending_));
      char buffer[4096];
      const ssize_t got = read(socket_, buffer, sizeof buffer);
      if (got <= 0) Fail("the door closed the line; it sent " + Printable(pending_));
      pending_.append(buffer, static_cast<size_t>(got));
    }
  }

  // Bytes read but not yet asked for.
  size_t Pending() const { return pending_.size(); }
  // Takes what is already waiting on the socket, without blocking.
  void Drain() {
    char buffer[4096];
    ssize_t got;
    while ((got = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      pending_.append(buffer, static_cast<size_t>(got));
  }

  static std::string Printable(const std::string& bytes) {
    std::string text = "\"";
    for (unsigned char c : bytes.substr(bytes.size() > 200 ? bytes.size() - 200 : 0)) {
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

 private:
  int socket_;
  std::string pending_;
};

void Send(int socket, char byte) {
  if (write(socket, &byte, 1) != 1) Fail(Errno("send to the door"));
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
  sample.stat_seconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));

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

// Key-to-echo times in microseconds, sorted. The caller types a line of 70 letters into
// the field and rubs it out again with 70 backspaces, over and over, each key timed, so
// that the local screen changes by dozens of cells between two frames: `keys` keys, or
// as many as fit in `seconds` when that is given. `typed` counts the keys of every call,
// so each goes on where the last left the field.
std::vector<double> MeasureEcho(int socket, DoorOutput& output, long& typed, int keys,
                                double seconds = 0) {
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
      Send(socket, letter);
      output.ReadUntil(std::string(1, letter), 5000);
    } else {
      Send(socket, 8);
      output.ReadUntil("\b \b", 5000);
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

// A sysop's monitor that attaches and then reads nothing at all.
int AttachStalledMonitor(const Scratch& scratch) {
  const fs::path directory = scratch.runtime() / "haggleport";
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
  const std::string greeting = hgp::platform::monitor::GreetingLine(
      hgp::platform::monitor::MonitorGreeting{hgp::platform::monitor::kProtocolVersion,
                                              hgp::platform::monitor::Purpose::kAttach, false});
  if (write(monitor, greeting.data(), greeting.size()) != static_cast<ssize_t>(greeting.size()))
    Fail(Errno("greet the door"));
  return monitor;
}

// Reads what the stalled monitor was sent at last: how many frames, how many of them
// whole screens, and whether it ends with the whole screen the door owes it.
void CatchUp(int monitor) {
  int waiting = 0;
  ioctl(monitor, FIONREAD, &waiting);
  hgp::platform::monitor::MessageReader reader;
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
      if (message->type != hgp::platform::monitor::MessageType::kFrame) continue;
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

// SIGTERM, then the exit status; a door that does not go within ten seconds is killed.
int StopDoor(pid_t pid, rusage& usage) {
  kill(pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < 1000; ++waited) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) return status;
    if (done < 0) Fail(Errno("wait4"));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  wait4(pid, &status, 0, &usage);
  Fail("the door did not leave within 10 s of SIGTERM");
}

int Run(int idle_seconds, int rounds, int stall_seconds) {
  signal(SIGPIPE, SIG_IGN);
  Scratch scratch;
  Loopback line = ConnectLoopback();
  const pid_t pid = StartDoor(scratch, line.doors);
  close(line.doors);

  int result = 0;
  try {
    DoorOutput output(line.ours);
    output.ReadUntil("(EG: C:\\RA\\HGPORT):", 10000);
    output.ReadUntil("\x1b[79D", 10000);
    // Anything after the field codes would mean the door is not simply waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    output.Drain();
    if (output.Pending() != 0) std::printf("note: %zu more bytes after the field\n", output.Pending());

    MeasureIdle(pid, idle_seconds);
    const Memory before = SampleMemory(pid);
    long typed = 0;
    PrintEcho("no monitor", MeasureEcho(line.ours, output, typed, rounds));
    PrintEcho("no monitor, timed", MeasureEcho(line.ours, output, typed, 0, stall_seconds));
    const Memory without = SampleMemory(pid);
    const int monitor = AttachStalledMonitor(scratch);
    PrintEcho("a monitor attached that never reads",
              MeasureEcho(line.ours, output, typed, 0, stall_seconds));
    const Memory with = SampleMemory(pid);
    std::printf(
        "door's memory (VmRSS / VmHWM): %ld / %ld KB at the prompt, %ld / %ld KB after "
        "the echo without a monitor, %ld / %ld KB after %d s with the stalled one\n",
        before.resident_kb, before.peak_kb, without.resident_kb, without.peak_kb, with.resident_kb,
        with.peak_kb, stall_seconds);
    CatchUp(monitor);
    close(monitor);
  } catch (...) {
    rusage ignored{};
    kill(pid, SIGKILL);
    wait4(pid, nullptr, 0, &ignored);
    std::ifstream log(scratch.log());
    std::fprintf(stderr, "door's log:\n%s\n",
                 std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>()).c_str());
    throw;
  }

  rusage usage{};
  const int status = StopDoor(pid, usage);
  const double total = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("whole run: %.3f s CPU (rusage of the door)\n", total);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::printf("door left on SIGTERM with exit status 0\n");
  } else {
    std::printf("door ended badly: %s %d\n", WIFEXITED(status) ? "exit status" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
    result = 1;
  }
  close(line.ours);
  return result;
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
    if (argc > 4) Fail("usage: bench_idle_door_bench [IDLE_SECONDS [ROUNDS [STALL_SECONDS]]]");
    const int idle_seconds = argc > 1 ? Number(argv[1], "IDLE_SECONDS") : 60;
    const int rounds = argc > 2 ? Number(argv[2], "ROUNDS") : 2000;
    const int stall_seconds = argc > 3 ? Number(argv[3], "STALL_SECONDS") : 60;
    return Run(idle_seconds, rounds, stall_seconds);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_idle_door_bench: %s\n", failure.what());
    return 1;
  }
}
