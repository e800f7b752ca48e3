// How many sends a screen costs: the real door program on a socket pair, as a board starts
// it, with strace attached for one step of the call at a time, counting the door's system
// calls by name. The home has 200 areas (12 pages of the area list) and 20 adverts in
// area 1. The steps:
//   - the area list from the menu key V to "Select Area: ", the caller answering each
//     "More (Y/n): " once it has come;
//   - the same list with the caller's Enters typed ahead, all sent with the V;
//   - one browse step: N at an advert to the next advert drawn, its prompt received.
// Each is done RUNS times; the figures are the median and the largest.
//
//   bench_sends_bench [RUNS [PROGRAM]]     (5 and the door built beside this program)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"

namespace {

using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::TempDirectory;
using namespace std::chrono_literals;

constexpr int kAreas = 200;
constexpr int kAreasPerPage = 17;
constexpr int kAdverts = 20;
constexpr char kBrowsePrompt[] = "(S/Q) Quit To Main Menu: ";

// The system calls of one process while it is traced, by name.
class CallCount {
 public:
  explicit CallCount(pid_t traced) : output_("/tmp/hgp-sends-" + std::to_string(getpid())) {
    tracer_ = fork();
    if (tracer_ == 0) {
      const std::string pid = std::to_string(traced);
      execlp("strace", "strace", "-qq", "-c", "-o", output_.c_str(), "-p", pid.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    // Counting begins once strace holds the process.
    const std::string status = "/proc/" + std::to_string(traced) + "/status";
    for (int tries = 0; tries < 2000 && !Traced(status); ++tries) {
      std::this_thread::sleep_for(1ms);
    }
  }

  // Stops counting; the calls by name, and "total".
  std::map<std::string, long> Stop() {
    kill(tracer_, SIGINT);
    int ignored = 0;
    waitpid(tracer_, &ignored, 0);
    std::map<std::string, long> calls;
    std::ifstream summary(output_);
    std::string line;
    while (std::getline(summary, line)) {
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string word; fields >> word;) words.push_back(word);
      // "% time  seconds  usecs/call  calls  [errors]  syscall", and the total line.
      if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos) {
        continue;
      }
      calls[words.back()] = std::atol(words[3].c_str());
    }
    std::remove(output_.c_str());
    return calls;
  }

 private:
  static bool Traced(const std::string& status) {
    std::ifstream file(status);
    std::string line;
    while (std::getline(file, line)) {
      if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
    }
    return false;
  }

  std::string output_;
  pid_t tracer_ = -1;
};

struct Figures {
  std::vector<long> sends;
  std::vector<long> calls;
  void Add(const std::map<std::string, long>& counted) {
    long sent = 0;
    for (const char* name : {"sendto", "sendmsg", "write", "writev"}) {
      const auto found = counted.find(name);
      if (found != counted.end()) sent += found->second;
    }
    sends.push_back(sent);
    const auto total = counted.find("total");
    calls.push_back(total == counted.end() ? 0 : total->second);
  }
};

long Median(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Report(const char* what, const Figures& figures) {
  std::printf("%-58s sends: median %ld, max %ld   system calls: median %ld, max %ld\n", what,
              Median(figures.sends), *std::max_element(figures.sends.begin(), figures.sends.end()),
              Median(figures.calls), *std::max_element(figures.calls.begin(), figures.calls.end()));
}

bool Expect(DoorProcess& door, std::string_view text) {
  if (door.ReadUntil(text)) return true;
  std::fprintf(stderr, "no \"%.*s\":\n%s\n", static_cast<int>(text.size()), text.data(),
               door.ErrorOutput().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string program = argc > 2 ? argv[2] : HGP_PROGRAM;

  TempDirectory home;
  hgp::testing::MakeConfiguredHome(home, std::string(HGP_SOURCE_DIR) + "/screens");
  std::string areas;
  for (int area = 1; area <= kAreas; ++area) {
    areas += "Area " + std::to_string(area) + ": household goods, for sale and wanted\r\n";
  }
  home.Write("HGPAREAS.CFG", areas);
  for (int advert = 1; advert <= kAdverts; ++advert) {
    char name[32];
    std::snprintf(name, sizeof name, "ADDS/_001_%03d.ADD", advert);
    home.Write(name, "05-01-2024\r\n" + std::to_string(advert) +
                         "\r\nSOMEONE ELSE\r\n002\r\nA lamp, brass, with its shade\r\n$25\r\n"
                         "Works, the shade a little faded on one side.\r\n"
                         "Collect from the harbour office any afternoon.\r\n"
                         "Cash or a fair swap.\r\n");
  }

  DoorStart start;
  start.program = program;
  start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
  DoorProcess door = DoorProcess::Start(start);
  if (!Expect(door, "Enter: ")) return 1;
  door.Send("\r");
  if (!Expect(door, "Press [ENTER] To Continue: ")) return 1;
  door.Send("\r");
  if (!Expect(door, "1.41.")) return 1;

  Figures asked, typed_ahead, browse;
  const int pages = (kAreas - 1) / kAreasPerPage;
  for (int run = 0; run < runs; ++run) {
    {
      CallCount count(door.pid());
      door.Send("v");
      for (;;) {
        const std::optional<size_t> which = door.ReadUntilAny({"More (Y/n): ", "Select Area: "});
        if (!which) return 1;
        if (*which == 1) break;
        door.Send("\r");
      }
      asked.Add(count.Stop());
    }
    door.Send("1\r");
    if (!Expect(door, kBrowsePrompt)) return 1;
    for (int step = 0; step < 3; ++step) {
      CallCount count(door.pid());
      door.Send("n");
      if (!Expect(door, kBrowsePrompt)) return 1;
      browse.Add(count.Stop());
    }
    door.Send("q");
    if (!Expect(door, "1.41.")) return 1;
    {
      CallCount count(door.pid());
      door.Send("v" + std::string(static_cast<size_t>(pages), '\r'));
      if (!Expect(door, "Select Area: ")) return 1;
      typed_ahead.Add(count.Stop());
    }
    door.Send("\r");  // no area: back to the menu
    if (!Expect(door, "1.41.")) return 1;
  }
  std::printf("%s, %d runs\n", program.c_str(), runs);
  Report("the 200-area list, each More answered when it came", asked);
  Report("the 200-area list, the Enters typed ahead", typed_ahead);
  Report("one browse step (N to the next advert's prompt)", browse);
  kill(door.pid(), SIGTERM);
  return door.WaitForExit() == 0 ? 0 : 1;
}
