// How the door's steps grow with what a board of years holds: the same step timed on a
// home with few files and on one with thousands, in one run, the homes taken in turn
// round after round so that the machine's load falls on both alike, and given as the
// ratio of the two (a flat step is 1.0). The real door runs as a board starts it, on a
// socket pair with --console=none, on homes generated for each case:
//
// - a browse step (N at an advert to the next advert drawn) in an area of 10 adverts, the
//   only files in ADDS, and in an area of 200 in an ADDS of 8,000 (40 areas of 200);
// - a whole browse of an area of 200, from the area's choice to the end of the list, in
//   an ADDS of those 200 alone and in the 8,000, against 200 steps at 10 files (from the
//   Enter after the area's number, so the area list's length is no part of it);
// - reading 50 messages with N, from menu key C to the end of the mailbox, with no other
//   files in MESSAGES and with 5,000 other callers' messages;
// - posting, from the Enter that ends the description to "Saving Advert...", into an empty
//   area and into one of 998 adverts, their names as the door writes them and in lower
//   case (as copied from another system);
// - the door's resident memory at the end of a browse of an area of 999 adverts among 8,000
//   files, against a browse of an empty area.
//
// With strace on the PATH it then traces one door for the reading and for the posting, in
// the small home and the large, and prints the system calls each made from its start to
// its end, the calls that list a directory (getdents64) counted apart.
//
//   bench_growth_bench [ROUNDS [PROGRAM]]   (11 rounds and the door built beside it)
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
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

constexpr std::string_view kAdvertPrompt = "(S/Q) Quit To Main Menu: ";
constexpr std::string_view kEndOfList = "Press Enter To Continue: ";
constexpr std::string_view kMessagePrompt = "(R)eply, (D)elete, (N)ext Message: ";
constexpr std::string_view kEndOfMailbox = "Press [ENTER] To Continue: ";
constexpr std::string_view kMenu = "1.41.";

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values.empty()
             ? 0
             : values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

[[noreturn]] void Fail(const std::string& what, const DoorProcess& door) {
  const std::string& received = door.received();
  std::fprintf(stderr, "%s; the door's last bytes:\n%s\n%s\n", what.c_str(),
               received.substr(received.size() > 600 ? received.size() - 600 : 0).c_str(),
               door.ErrorOutput().c_str());
  std::exit(1);
}

void Expect(DoorProcess& door, std::string_view text) {
  if (!door.ReadUntil(text)) Fail("no \"" + std::string(text) + "\"", door);
}

std::string AdvertName(int area, int number, bool lower_case) {
  std::string name = "_" + hgp::platform::ZeroPadded(std::to_string(area), 3) + "_" +
                     hgp::platform::ZeroPadded(std::to_string(number), 3) + ".ADD";
  if (lower_case) name = name.substr(0, name.size() - 3) + "add";
  return name;
}

std::string AdvertText(int number) {
  return "05-17-2024\r\n" + std::to_string(number) +
         "\r\nTRADER 2\r\n002\r\nBrass lamp, working\r\n$25 ONO\r\n"
         "Polished brass, a new wick, the glass whole.\r\nCollect from the harbour.\r\n";
}

std::string MessageName(int caller, int number) {
  const std::string box = hgp::platform::ZeroPadded(std::to_string(caller), 3);
  return box + (box.size() > 3 ? "-" : "") + std::to_string(number) + ".MSG";
}

std::string MessageText(int number) {
  std::string text = "002\r\nTrader 2\r\nBrass Lamp, Working\r\nIs it still for sale? Number " +
                     std::to_string(number) + ".\r\n";
  for (int line = 1; line < 10; ++line) text += "\r\n";
  return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A home as a sysop leaves it, for caller 001 ("Trader 1"), its areas named and no
// start-up screen, so nothing waits on the way to the menu but the mail scan.
struct Home {
  std::string label;
  std::unique_ptr<TempDirectory> directory = std::make_unique<TempDirectory>();
  const fs::path& path() const { return directory->path(); }
};

Home MakeHome(std::string label, int areas) {
  Home home{std::move(label)};
  const TempDirectory& at = *home.directory;
  at.Write("HGP-CONF.CFG", hgp::platform::UpperCase(at.str()) + "\r\nHARBOUR MASTER\r\n");
  fs::create_directory(at.path() / "MESSAGES");
  fs::create_directory(at.path() / "ADDS");
  for (const auto& entry : fs::directory_iterator(fs::path(HGP_SOURCE_DIR) / "screens")) {
    if (entry.path().extension() == ".ANS" && entry.path().filename() != "HGP-EXEC.ANS") {
      fs::copy_file(entry.path(), at.path() / entry.path().filename());
    }
  }
  std::string area_list;
  for (int area = 1; area <= areas; ++area) area_list += "Area " + std::to_string(area) + "\r\n";
  at.Write("HGPAREAS.CFG", area_list);
  at.Write("HGPUSERS.INF", "Trader 1\r\n1\r\nTrader 2\r\n2\r\n");
  at.Write("DOOR.SYS", hgp::testing::WithCallerName(hgp::testing::CorpusDoorSys(), "Trader 1"));
  return home;
}

void AddAdverts(const Home& home, int area, int count, bool lower_case = false) {
  for (int number = 1; number <= count; ++number) {
    WriteFile(home.path() / "ADDS" / AdvertName(area, number, lower_case), AdvertText(number));
  }
}

// A door on `home`, at its menu.
DoorProcess Start(const std::string& program, const Home& home) {
  DoorStart start;
  start.program = program;
  start.arguments = {"--home=" + home.directory->str(), "DOOR.SYS"};
  start.directory = home.directory->str();
  DoorProcess door = DoorProcess::Start(start);
  Expect(door, kEndOfMailbox);
  door.Send("\r");
  Expect(door, kMenu);
  return door;
}

// From the menu, the area chosen (past the list's pages): its number and Enter sent.
void ChooseArea(DoorProcess& door, char key, int area) {
  door.Send(std::string(1, key));
  for (;;) {
    const std::optional<size_t> seen = door.ReadUntilAny({"More (Y/n): ", "Select Area: "});
    if (!seen) Fail("no area question", door);
    if (*seen == 1) break;
    door.Send("n");
  }
  door.Send(std::to_string(area) + "\r");
}

long ResidentKilobytes(const DoorProcess& door) {
  std::ifstream status("/proc/" + std::to_string(door.pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct Browsed {
  std::vector<double> steps;  // N to the next advert's prompt, ms
  double whole = 0;           // the area's Enter to the end of the list, ms
  int shown = 0;
  long resident_kb = 0;  // at the end of the list
};

// One whole browse of `area`, from the menu and back to it.
Browsed Browse(DoorProcess& door, int area) {
  Browsed browsed;
  ChooseArea(door, 'v', area);
  const Clock::time_point started = Clock::now();
  std::optional<size_t> seen = door.ReadUntilAny({kAdvertPrompt, kEndOfList});
  while (seen == 0u) {
    ++browsed.shown;
    const Clock::time_point sent = Clock::now();
    door.Send("n");
    seen = door.ReadUntilAny({kAdvertPrompt, kEndOfList});
    // The N after the last advert ends the list: that is no step to another advert.
    if (seen == 0u) browsed.steps.push_back(Milliseconds(Clock::now() - sent));
  }
  if (!seen) Fail("nothing more from the browse", door);
  browsed.whole = Milliseconds(Clock::now() - started);
  browsed.resident_kb = ResidentKilobytes(door);
  door.Send(" ");
  Expect(door, kMenu);
  return browsed;
}

// 50 messages delivered into caller 001's mailbox, read with C and N to its end (ms).
double ReadMail(DoorProcess& door, const Home& home, int messages) {
  for (int number = 1; number <= messages; ++number) {
    WriteFile(home.path() / "MESSAGES" / MessageName(1, number), MessageText(number));
  }
  const Clock::time_point started = Clock::now();
  door.Send("c");
  int shown = 0;
  for (;;) {
    const std::optional<size_t> seen = door.ReadUntilAny({kMessagePrompt, kEndOfMailbox});
    if (!seen) Fail("nothing more from the reader", door);
    if (*seen == 1) break;
    ++shown;
    door.Send("n");
  }
  const double took = Milliseconds(Clock::now() - started);
  if (shown != messages) {
    Fail(std::to_string(shown) + " messages shown of " + std::to_string(messages), door);
  }
  door.Send("\r");
  Expect(door, kMenu);
  return took;
}

// One advert posted into `area` (ms to "Saving Advert..."); then removed again, so the
// area keeps its size for the next round.
double Post(DoorProcess& door, const Home& home, int area, int expected_number) {
  ChooseArea(door, 'a', area);
  Expect(door, "Name Of Item...: ");
  door.Send("Oak table\r");
  Expect(door, "Price Of Item..: ");
  door.Send("40\r");
  Expect(door, "Line 01/10: ");
  door.Send("Seats six.\r");
  Expect(door, "Line 02/10: ");
  const Clock::time_point sent = Clock::now();
  door.Send("\r");
  Expect(door, "Saving Advert...");
  const double took = Milliseconds(Clock::now() - sent);
  Expect(door, kMenu);
  const fs::path posted = home.path() / "ADDS" / AdvertName(area, expected_number, false);
  if (!fs::remove(posted)) Fail("the advert is not " + posted.filename().string(), door);
  return took;
}

// The system calls of one door on `home` from its start to its end, `body` done at its
// menu (the door then hung up on), by name with "" for all; nothing without strace.
std::optional<std::map<std::string, int>> Traced(const std::string& program, const Home& home,
                                                 const std::function<void(DoorProcess&)>& body) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) return std::nullopt;
  TempDirectory scratch;
  const fs::path trace = scratch.path() / "door.strace";
  const fs::path wrapper =
      scratch.Write("traced-door", "#!/bin/sh\nexec strace -f -qq -o " + trace.string() + " " +
                                       program + " \"$@\"\n");
  fs::permissions(wrapper, fs::perms::owner_all);
  {
    DoorProcess door = Start(wrapper.string(), home);
    body(door);
    door.HangUp();  // strace would take a signal for itself
    door.WaitForExit();
  }
  return hgp::testing::CountSystemCalls(hgp::testing::ReadFileBytes(trace));
}

void PrintCalls(const char* what, const std::map<std::string, int>& small,
                const std::map<std::string, int>& large) {
  const auto count = [](const std::map<std::string, int>& calls, const char* name) {
    const auto found = calls.find(name);
    return found == calls.end() ? 0 : found->second;
  };
  std::printf("  %-58s %6d %6d calls, getdents64 %d %d\n", what, count(small, ""), count(large, ""),
              count(small, "getdents64"), count(large, "getdents64"));
  std::vector<std::pair<int, std::string>> by_count;
  for (const auto& [name, calls] : large) {
    if (!name.empty()) by_count.emplace_back(-calls, name);
  }
  std::sort(by_count.begin(), by_count.end());
  std::printf("   ");
  for (size_t i = 0; i < by_count.size() && i < 10; ++i) {
    std::printf(" %s %d", by_count[i].second.c_str(), -by_count[i].first);
  }
  std::printf("\n");
}

void Row(const char* what, double small, double large, const char* unit, const char* goal) {
  std::printf("  %-58s %9.3f %9.3f %s  ratio %5.2f  (goal %s)\n", what, small, large, unit,
              small > 0 ? large / small : 0.0, goal);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::string program = argc > 2 ? argv[2] : HGP_PROGRAM;
  std::printf("door %s, %d rounds, homes in turn\n", program.c_str(), rounds);

  // The homes.
  Home ten = MakeHome("an area of 10, 10 files in ADDS", 1);
  AddAdverts(ten, 1, 10);
  Home two_hundred = MakeHome("an area of 200, 200 files in ADDS", 1);
  AddAdverts(two_hundred, 1, 200);
  Home eight_thousand = MakeHome("an area of 200, 8,000 files in ADDS", 40);
  for (int area = 1; area <= 40; ++area) AddAdverts(eight_thousand, area, 200);
  Home empty_area = MakeHome("an empty area, no files in ADDS", 1);
  Home big_area = MakeHome("an area of 999, 8,000 files in ADDS", 40);
  AddAdverts(big_area, 1, 999);
  for (int area = 2, left = 8000 - 999; left > 0; ++area) {
    const int count = std::min(left, (8000 - 999) / 39 + 1);
    AddAdverts(big_area, area, count);
    left -= count;
  }
  Home mail_alone = MakeHome("50 messages, no other files in MESSAGES", 1);
  Home mail_crowd = MakeHome("50 messages among 5,000 other callers'", 1);
  for (int caller = 3; caller < 5003; ++caller) {
    WriteFile(mail_crowd.path() / "MESSAGES" / MessageName(caller, 1), MessageText(1));
  }
  Home post_empty = MakeHome("posting into an empty area", 1);
  Home post_full = MakeHome("posting into 998 adverts", 1);
  AddAdverts(post_full, 1, 998);
  Home post_lower = MakeHome("posting into 998 adverts named in lower case", 1);
  AddAdverts(post_lower, 1, 998, true);

  std::vector<DoorProcess> doors;
  for (const Home* home : {&ten, &two_hundred, &eight_thousand, &empty_area, &big_area, &mail_alone,
                           &mail_crowd, &post_empty, &post_full, &post_lower}) {
    doors.push_back(Start(program, *home));
  }
  DoorProcess& at_ten = doors[0];
  DoorProcess& at_two_hundred = doors[1];
  DoorProcess& at_eight_thousand = doors[2];
  DoorProcess& at_empty = doors[3];
  DoorProcess& at_big = doors[4];

  std::vector<double> steps_ten, steps_8000, whole_200, whole_8000, read_alone, read_crowd, post_0,
      post_998, post_998_lower;
  long resident_empty = 0, resident_big = 0;
  int shown_big = 0;
  for (int round = 0; round < rounds; ++round) {
    const Browsed a = Browse(at_ten, 1);
    const Browsed b = Browse(at_two_hundred, 1);
    const Browsed c = Browse(at_eight_thousand, 1);
    if (a.shown != 10 || b.shown != 200 || c.shown != 200) Fail("adverts missed", at_ten);
    steps_ten.insert(steps_ten.end(), a.steps.begin(), a.steps.end());
    steps_8000.insert(steps_8000.end(), c.steps.begin(), c.steps.end());
    whole_200.push_back(b.whole);
    whole_8000.push_back(c.whole);
    const Browsed empty = Browse(at_empty, 1);
    const Browsed big = Browse(at_big, 1);
    resident_empty = std::max(resident_empty, empty.resident_kb);
    resident_big = std::max(resident_big, big.resident_kb);
    shown_big = big.shown;
    read_alone.push_back(ReadMail(doors[5], mail_alone, 50));
    read_crowd.push_back(ReadMail(doors[6], mail_crowd, 50));
    post_0.push_back(Post(doors[7], post_empty, 1, 1));
    post_998.push_back(Post(doors[8], post_full, 1, 999));
    post_998_lower.push_back(Post(doors[9], post_lower, 1, 999));
  }
  for (DoorProcess& door : doors) kill(door.pid(), SIGTERM);
  for (DoorProcess& door : doors) {
    if (door.WaitForExit().value_or(-1) != 0) Fail("a door did not exit with status 0", door);
  }

  const double step_ten = Median(steps_ten);
  std::printf("medians (ms), small home then large, and large / small:\n");
  Row("browse step, 10 vs 8,000 files in ADDS", step_ten, Median(steps_8000), "ms", "<= 1.3");
  std::printf("  %-58s p90 %.3f / %.3f ms\n", "", Percentile(steps_ten, 0.9),
              Percentile(steps_8000, 0.9));
  Row("whole browse of 200 / 200 steps at 10 files, ADDS of 200", 200 * step_ten, Median(whole_200),
      "ms", "<= 1.2");
  Row("whole browse of 200 / 200 steps at 10 files, ADDS of 8,000", 200 * step_ten,
      Median(whole_8000), "ms", "<= 1.2");
  Row("reading 50 messages, 0 vs 5,000 other files in MESSAGES", Median(read_alone),
      Median(read_crowd), "ms", "<= 1.3");
  Row("posting into an empty area vs 998 adverts", Median(post_0), Median(post_998), "ms",
      "<= 1.5");
  Row("posting into an empty area vs 998 adverts in lower case", Median(post_0),
      Median(post_998_lower), "ms", "<= 1.5");
  std::printf("  %-58s %9ld %9ld KB   above %ld KB  (goal <= 1024; %d adverts shown)\n",
              "resident memory after a browse: empty area vs 999 in 8,000", resident_empty,
              resident_big, resident_big - resident_empty, shown_big);

  // One door each, whole calls: the start, the step, the hang-up.
  const auto read = [&](const Home& home) {
    return Traced(program, home, [&](DoorProcess& door) { ReadMail(door, home, 50); });
  };
  const auto post = [&](const Home& home, int number) {
    return Traced(program, home, [&](DoorProcess& door) { Post(door, home, 1, number); });
  };
  const auto browse = [&](const Home& home) {
    return Traced(program, home, [&](DoorProcess& door) { Browse(door, 1); });
  };
  if (const auto alone = read(mail_alone)) {
    std::printf("system calls of a whole call (strace), small home then large:\n");
    PrintCalls("reading 50 messages, 0 vs 5,000 other files", *alone, *read(mail_crowd));
    PrintCalls("posting, empty area vs 998 adverts", *post(post_empty, 1), *post(post_full, 999));
    PrintCalls("posting, empty area vs 998 in lower case", *post(post_empty, 1),
               *post(post_lower, 999));
    PrintCalls("browsing 200, an ADDS of 200 vs 8,000", *browse(two_hundred),
               *browse(eight_thousand));
  }
  return 0;
}
