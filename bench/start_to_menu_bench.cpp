// How long a caller waits from the door's start to its menu fully drawn, on a home whose
// registry holds 32,767 callers: the caller is the last of them, so the whole registry is
// read. The door program runs as a BBS starts it, on a socket pair; times in milliseconds.
//
//   bench_start_to_menu_bench [RUNS]     (50 when not given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.hpp"
#include "support/door_process.hpp"
#include "support/drop_files.hpp"
#include "support/temp_directory.hpp"

namespace {

namespace fs = std::filesystem;
using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using Clock = std::chrono::steady_clock;

constexpr int kRegistrySize = 32767;

std::string TraderName(int number) {
  return "Trader " + std::to_string(number);
}

void MakeHome(const hgp::testing::TempDirectory& home) {
  home.Write("HGP-CONF.CFG", hgp::platform::UpperCase(home.str()) + "\r\nHARBOUR MASTER\r\n");
  for (const auto& entry : fs::directory_iterator(fs::path(HGP_SOURCE_DIR) / "screens")) {
    if (entry.path().extension() == ".ANS") {
      fs::copy_file(entry.path(), home.path() / entry.path().filename());
    }
  }
  std::string registry;
  for (int number = 1; number <= kRegistrySize; ++number) {
    registry += TraderName(number) + "\r\n" + std::to_string(number) + "\r\n";
  }
  home.Write("HGPUSERS.INF", registry);
  home.Write("DOOR.SYS", hgp::testing::WithCallerName(hgp::testing::CorpusDoorSys(),
                                                      TraderName(kRegistrySize)));
}

struct RunTimes {
  double to_prompt_ms;  // start to the start-up screen's "Enter: "
  double to_menu_ms;    // start to "1.41." on the menu, Enter included
  double hang_up_ms;    // the caller hanging up at the menu to the door's exit
};

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

bool TimeOneCall(const std::string& home, RunTimes& times) {
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home, "DOOR.SYS"};
  const Clock::time_point started = Clock::now();
  DoorProcess door = DoorProcess::Start(start);
  if (!door.ReadUntil("Enter: ")) {
    std::fprintf(stderr, "no start-up prompt:\n%s\n%s\n", door.received().c_str(),
                 door.ErrorOutput().c_str());
    return false;
  }
  times.to_prompt_ms = Milliseconds(Clock::now() - started);
  door.Send("\r");
  if (!door.ReadUntil("1.41.")) {
    std::fprintf(stderr, "no menu:\n%s\n%s\n", door.received().c_str(), door.ErrorOutput().c_str());
    return false;
  }
  times.to_menu_ms = Milliseconds(Clock::now() - started);
  const Clock::time_point hung_up = Clock::now();
  door.HangUp();
  const bool left = door.WaitForExit() == 0;
  times.hang_up_ms = Milliseconds(Clock::now() - hung_up);
  return left;
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const size_t index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  hgp::testing::TempDirectory home;
  MakeHome(home);
  const std::string registry_before = home.Read("HGPUSERS.INF");

  RunTimes times{};
  if (!TimeOneCall(home.str(), times)) return 1;  // warms the page cache; not counted
  std::vector<double> to_prompt, to_menu, hang_up;
  for (int run = 0; run < runs; ++run) {
    if (!TimeOneCall(home.str(), times)) return 1;
    to_prompt.push_back(times.to_prompt_ms);
    to_menu.push_back(times.to_menu_ms);
    hang_up.push_back(times.hang_up_ms);
  }
  if (home.Read("HGPUSERS.INF") != registry_before) {
    std::fprintf(stderr, "the registry changed: the caller was not found as the last one\n");
    return 1;
  }
  std::printf("registry of %d callers, %d runs (ms)\n", kRegistrySize, runs);
  std::printf("  start to start-up prompt: median %.2f  p90 %.2f  min %.2f  max %.2f\n",
              Percentile(to_prompt, 0.5), Percentile(to_prompt, 0.9), Percentile(to_prompt, 0),
              Percentile(to_prompt, 1));
  std::printf("  start to menu drawn:      median %.2f  p90 %.2f  min %.2f  max %.2f\n",
              Percentile(to_menu, 0.5), Percentile(to_menu, 0.9), Percentile(to_menu, 0),
              Percentile(to_menu, 1));
  std::printf("  hang-up to exit:          median %.2f  p90 %.2f  min %.2f  max %.2f\n",
              Percentile(hang_up, 0.5), Percentile(hang_up, 0.9), Percentile(hang_up, 0),
              Percentile(hang_up, 1));
  std::printf("  goal: menu under 20 ms; %s\n", Percentile(to_menu, 0.5) < 20 ? "met" : "missed");
  return 0;
}
