// Doors browsing an area and reading their mail while other nodes delete and save again
// as fast as they can, on one home: files come and go between any look at the directory
// and the read that follows it, and no call may end on an error for that. A soak with a
// bound: it stops at its count of adverts and messages shown, or at its deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/call/message_files.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::startup {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::DoorProcess;

constexpr int kAdverts = 12;  // the numbers the advert nodes churn
constexpr int kMessages = 6;  // and the mail nodes, in each reader's mailbox
constexpr int kBrowsers = 6;
constexpr int kReaders = 3;    // callers 1 to 3 of the registry
constexpr int kViews = 20000;  // adverts and messages shown, all doors together
constexpr auto kDeadline = std::chrono::seconds(45);

std::string AdvertName(int number) {
  return "_001_" + std::string(number < 10 ? "00" : "0") + std::to_string(number) + ".ADD";
}

// Writes `bytes` whole under `name` in `directory`, as a door saves: a temporary of its
// own linked under the name, which fails when the name is taken.
void SaveWhole(const fs::path& directory, const std::string& name, const std::string& bytes) {
  const fs::path temporary = directory / (".hgp-churn-" + std::to_string(getpid()) + ".tmp");
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (descriptor < 0) _exit(2);
  if (write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    _exit(3);
  }
  close(descriptor);
  link(temporary.c_str(), (directory / name).c_str());
  unlink(temporary.c_str());
}

// Another node, in a process of its own until it is killed: removes one of the records
// and saves it again, over and over, with hardly a pause, counting its rounds in
// `rounds` (memory the test shares with it).
pid_t StartChurning(const fs::path& directory, std::vector<std::string> names,
                    std::vector<std::string> contents, std::atomic<uint64_t>& rounds) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::minstd_rand random(static_cast<unsigned>(getpid()));
  const timespec pause{0, 20000};
  for (unsigned round = 0;; ++round) {
    ++rounds;
    const size_t which = random() % names.size();
    unlink((directory / names[which]).c_str());
    if (round % 4 != 0) nanosleep(&pause, nullptr);
    SaveWhole(directory, names[which], contents[(which + round) % contents.size()]);
  }
}

// What one door saw: adverts or messages shown, and calls that ended on an error.
struct Tally {
  std::atomic<int> views{0};
  std::atomic<int> adverts{0};
  std::atomic<int> messages{0};
  std::atomic<int> fatal{0};
  std::atomic<bool> stop{false};
};

// What stopped a door's driver before the test let go of it (once it has, the doors
// are ended and every read fails).
void Failed(const Tally& tally, std::string& failure, const char* what) {
  if (!tally.stop) failure = what;
}

// Steps through the area with N, and round again from the menu at its end.
void Browse(DoorProcess& door, Tally& tally, std::string& failure) {
  if (!door.ReadUntil("Enter: ")) return Failed(tally, failure, "no start-up prompt");
  door.Send("\r");
  if (!door.ReadUntil("Press [ENTER] To Continue: ")) return Failed(tally, failure, "no mail scan");
  door.Send("\r");
  while (!tally.stop) {
    if (!door.ReadUntil("1.41.")) return Failed(tally, failure, "no menu");
    door.Send("v");
    if (!door.ReadUntil("Select Area: ")) return Failed(tally, failure, "no area question");
    door.Send("1\r");
    for (;;) {
      const std::optional<size_t> seen = door.ReadUntilAny(
          {"(S/Q) Quit To Main Menu: ", "Press Enter To Continue: ", "Error Code", "1.41."});
      if (!seen) return Failed(tally, failure, "nothing more from the browse");
      if (*seen == 2) return void(++tally.fatal);
      if (*seen == 3) break;  // an advert cut short sends the caller to the menu
      if (*seen == 1) {
        door.Send(" ");
        break;
      }
      ++tally.views;
      ++tally.adverts;
      door.Send("n");
    }
  }
}

// Reads the mailbox with N, and again from the menu with C at its end.
void Read(DoorProcess& door, Tally& tally, std::string& failure) {
  if (!door.ReadUntil("Enter: ")) return Failed(tally, failure, "no start-up prompt");
  door.Send("\r");
  while (!tally.stop) {
    for (;;) {
      const std::optional<size_t> seen = door.ReadUntilAny(
          {"(R)eply, (D)elete, (N)ext Message: ", "Press [ENTER] To Continue: ", "Error Code"});
      if (!seen) return Failed(tally, failure, "nothing more from the reader");
      if (*seen == 2) return void(++tally.fatal);
      if (*seen == 1) break;
      ++tally.views;
      ++tally.messages;
      door.Send("n");
    }
    door.Send("\r");
    if (!door.ReadUntil("1.41.")) return Failed(tally, failure, "no menu");
    door.Send("c");
  }
}

TEST(Churn, BrowsingAndReadingWhileOtherNodesDeleteAndSaveAgainEndNoCall) {
  testing::TempDirectory home;
  testing::MakeConfiguredHome(home, fs::path(HGP_SOURCE_DIR) / "screens");
  home.Write("HGPAREAS.CFG", "For Sale\r\n");
  std::string registry;
  for (int reader = 1; reader <= kReaders; ++reader) {
    registry += "Reader " + std::to_string(reader) + "\r\n" + std::to_string(reader) + "\r\n";
  }
  home.Write("HGPUSERS.INF", registry);

  std::vector<std::string> adverts, advert_names, messages;
  for (int n = 1; n <= kAdverts; ++n) {
    adverts.push_back("05-01-2024\r\n" + std::to_string(n) + "\r\nPOSTER " + std::to_string(n) +
                      "\r\n002\r\nItem " + std::to_string(n) + "\r\n$5\r\nWorks.\r\n");
    advert_names.push_back(AdvertName(n));
    SaveWhole(home.path() / "ADDS", advert_names.back(), adverts.back());
  }
  for (int n = 1; n <= kMessages; ++n) {
    messages.push_back(testing::MessageFile("002", "Ann Other", "Subject " + std::to_string(n),
                                            {"Message " + std::to_string(n)}));
  }
  // The churners' round counts, in memory they share with this process.
  void* shared = mmap(nullptr, sizeof(std::atomic<uint64_t>) * 2, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* advert_rounds = new (shared) std::atomic<uint64_t>(0);
  auto* message_rounds = new (advert_rounds + 1) std::atomic<uint64_t>(0);
  std::vector<pid_t> churners;
  churners.push_back(StartChurning(home.path() / "ADDS", advert_names, adverts, *advert_rounds));
  churners.push_back(StartChurning(home.path() / "ADDS", advert_names, adverts, *advert_rounds));
  for (int reader = 1; reader <= kReaders; ++reader) {
    std::vector<std::string> names;
    for (int n = 1; n <= kMessages; ++n) {
      names.push_back("00" + std::to_string(reader) + std::to_string(n) + ".MSG");
    }
    churners.push_back(StartChurning(home.path() / "MESSAGES", names, messages, *message_rounds));
  }

  testing::BoardCalls board(home, HGP_PROGRAM);
  std::vector<DoorProcess> doors;
  for (int reader = 1; reader <= kReaders; ++reader) {
    doors.push_back(board.Start({.name = "Reader " + std::to_string(reader)}));
  }
  for (int browser = 1; browser <= kBrowsers; ++browser) {
    doors.push_back(board.Start({.name = "Browser " + std::to_string(browser)}));
  }
  Tally tally;
  std::vector<std::string> failures(doors.size());
  std::vector<std::thread> drivers;
  for (size_t i = 0; i < doors.size(); ++i) {
    drivers.emplace_back([&, i] {
      if (i < kReaders) {
        Read(doors[i], tally, failures[i]);
      } else {
        Browse(doors[i], tally, failures[i]);
      }
    });
  }
  const Clock::time_point started = Clock::now();
  while (tally.views < kViews && Clock::now() - started < kDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  tally.stop = true;
  for (DoorProcess& door : doors) kill(door.pid(), SIGTERM);  // back to the board, as Alt-R
  for (std::thread& driver : drivers) driver.join();
  for (pid_t churner : churners) {
    kill(churner, SIGKILL);
    waitpid(churner, nullptr, 0);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

  EXPECT_EQ(tally.fatal, 0) << "calls ended on an error";
  EXPECT_GE(tally.views, kViews) << "shown in " << seconds << " s";
  // Both stores soaked, and the other nodes busy all the while: a record deleted and
  // saved again for every few shown.
  EXPECT_GE(tally.adverts, kViews / 10);
  EXPECT_GE(tally.messages, kViews / 10);
  EXPECT_GE(advert_rounds->load(), static_cast<uint64_t>(tally.adverts / 10));
  EXPECT_GE(message_rounds->load(), static_cast<uint64_t>(tally.messages / 10));
  for (size_t i = 0; i < doors.size(); ++i) {
    EXPECT_EQ(doors[i].WaitForExit(), 0) << doors[i].ErrorOutput();
    const std::string& received = doors[i].received();
    if (!failures[i].empty()) ADD_FAILURE() << failures[i] << ": " << received;
    const size_t error = received.find("Error Code");
    if (error != std::string::npos) {
      ADD_FAILURE() << received.substr(error, 20) << "; " << doors[i].ErrorOutput();
    }
  }
  std::cout << tally.adverts << " adverts and " << tally.messages << " messages shown in "
            << seconds << " s, while other nodes deleted and saved again " << *advert_rounds
            << " adverts and " << *message_rounds << " messages\n";
  munmap(shared, sizeof(std::atomic<uint64_t>) * 2);
}

}  // namespace
}  // namespace hgp::startup
