// The worst wait of a key, not only the usual one: a real door program, its caller on a
// socket pair as a board starts it. First KEYS keys at the line editor (the first-run
// set-up's 79-column field, 'x' and Backspace in turn), each timed from the send to its
// echo; then STARTS start-ups on a configured home, each timed from the Enter at the
// start-up screen's prompt to the main menu drawn. Times in milliseconds; the worst of
// each should stay under 10 ms on a quiet machine.
//
//   bench_key_wait_bench [KEYS [STARTS]]     (500000 and 200 when not given)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"

namespace {

using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::TempDirectory;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  auto at = [&](double fraction) {
    return times[static_cast<size_t>(fraction * static_cast<double>(times.size() - 1) + 0.5)];
  };
  const auto over = [&](double limit) {
    return times.end() - std::upper_bound(times.begin(), times.end(), limit);
  };
  std::printf("%s, %zu timed (ms)\n", what, times.size());
  std::printf("  median %.3f  p99 %.3f  p99.9 %.3f  max %.3f\n", at(0.5), at(0.99), at(0.999),
              times.back());
  std::printf("  over 10 ms: %td   over 100 ms: %td   (goal: the max under 10 ms)\n", over(10),
              over(100));
}

DoorStart Door(const TempDirectory& home) {
  DoorStart start;
  start.program = HGP_PROGRAM;
  start.arguments = {"--home=" + home.str(), "DOOR.SYS"};
  return start;
}

bool TimeKeys(long keys) {
  TempDirectory home;  // no configuration: the door asks its first set-up question
  hgp::testing::MakeConfiguredHome(home, std::string(HGP_SOURCE_DIR) + "/screens");
  std::filesystem::remove(home.path() / "HGP-CONF.CFG");
  DoorProcess door = DoorProcess::Start(Door(home));
  if (!door.ReadUntil("(EG: C:\\RA\\HGPORT):") || !door.ReadUntil("\x1b[79D")) {
    std::fprintf(stderr, "no set-up field:\n%s\n%s\n", door.received().c_str(),
                 door.ErrorOutput().c_str());
    return false;
  }
  std::vector<double> times;
  times.reserve(static_cast<size_t>(keys));
  for (long key = 0; key < keys; ++key) {
    const bool letter = key % 2 == 0;
    const auto sent = Clock::now();
    door.Send(letter ? "x" : "\b");
    if (!door.ReadUntil(letter ? "x" : "\b \b", std::chrono::seconds(5))) {
      std::fprintf(stderr, "no echo of key %ld\n", key);
      return false;
    }
    times.push_back(Milliseconds(Clock::now() - sent));
    if (key % 20000 == 19999) door.Mark();
  }
  Report("key to echo at the line editor", times);
  return true;
}

bool TimeStarts(int starts) {
  TempDirectory home;
  hgp::testing::MakeConfiguredHome(home, std::string(HGP_SOURCE_DIR) + "/screens");
  std::vector<double> times;
  for (int run = 0; run < starts; ++run) {
    DoorProcess door = DoorProcess::Start(Door(home));
    if (!door.ReadUntil("Enter: ")) {
      std::fprintf(stderr, "no start-up prompt:\n%s\n", door.ErrorOutput().c_str());
      return false;
    }
    // Two Enters a start, each timed to the next screen drawn: the start-up screen's, to
    // the end of the mailbox scanned at log-on, and that prompt's, to the menu.
    for (const char* next : {"Press [ENTER] To Continue: ", "1.41."}) {
      const auto sent = Clock::now();
      door.Send("\r");
      if (!door.ReadUntil(next)) {
        std::fprintf(stderr, "no \"%s\" after Enter:\n%s\n", next, door.ErrorOutput().c_str());
        return false;
      }
      times.push_back(Milliseconds(Clock::now() - sent));
    }
    kill(door.pid(), SIGTERM);  // leaves at once, where a hang-up shows its notice for a second
    if (door.WaitForExit() != 0) return false;
  }
  Report("Enter at the start-up screen or the mailbox's end to the next screen drawn", times);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::max(2L, std::atol(argv[1])) : 500000;
  const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  if (!TimeKeys(keys)) return 1;
  if (!TimeStarts(starts)) return 1;
  return 0;
}
