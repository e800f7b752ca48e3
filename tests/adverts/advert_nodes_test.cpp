// The browse and the delete through the door's own program while other nodes change the
// area under it: what the caller is shown, what is deleted, and what the files hold. The
// test itself plays the other nodes, changing ADDS between two of the caller's keys as a
// door on another node would (a whole file linked under its name, or a name removed).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/platform/temp_directory.hpp"
#include "support/program/board_calls.hpp"
#include "support/program/door_process.hpp"

namespace hgp::adverts {
namespace {

namespace fs = std::filesystem;
using testing::DoorProcess;
using testing::FileNames;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Steps;
using testing::TempDirectory;

constexpr std::string_view kBrowsePrompt = "(S/Q) Quit To Main Menu: ";
constexpr std::string_view kEndOfList = "There Are No More Adverts/No Adverts In This Area.";
constexpr std::string_view kNotFound = "That Advert Was Not Found.";

std::string Advert(std::string_view alias, std::string_view item) {
  return "05-01-2024\r\n1\r\n" + std::string(alias) + "\r\n002\r\n" + std::string(item) +
         "\r\n$5\r\nWorks.\r\n";
}

// The numbers of the adverts drawn in `bytes`, in the order they were drawn.
std::vector<int> NumbersShown(const std::string& bytes) {
  std::vector<int> numbers;
  const std::regex bar("#([0-9]+) <-- Advert ID Number\\.");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), bar);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi((*it)[1]));
  }
  return numbers;
}

class AdvertNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::MakeConfiguredHome(home_, fs::path(HGP_SOURCE_DIR) / "screens");
    home_.Write("HGPAREAS.CFG", "For Sale\r\nWanted\r\n");
  }
  fs::path Adds(std::string_view name) const { return home_.path() / "ADDS" / name; }
  // As another node saves an advert: written whole under a name of its own, then linked
  // under its number.
  void SaveAsAnotherNode(std::string_view name, const std::string& bytes) const {
    const fs::path temporary = home_.Write("ADDS/.hgp-other-node.tmp", bytes);
    fs::create_hard_link(temporary, Adds(name));
    fs::remove(temporary);
  }
  DoorProcess Browsing(const std::string& name, const std::string& alias, int area = 1) {
    DoorProcess door = board_.Start({.name = name, .alias = alias});
    Steps(door, {{"Enter: ", "\r"},
                 {"Press [ENTER] To Continue: ", "\r"},
                 {"1.41.", "v"},
                 {"Select Area: ", std::to_string(area) + "\r"}});
    return door;
  }

  TempDirectory home_;
  testing::BoardCalls board_{home_, HGP_PROGRAM};
};

// Jane has her advert #1 on screen; before she presses D another node changes it.
TEST_F(AdvertNodes, ADeleteDecidesOnTheAdvertAsItIsNowNotAsItWasShown) {
  struct Case {
    const char* what;
    bool repost;  // the sysop deletes it, and John's advert takes the freed number
  };
  for (const Case& c : {Case{"removed meanwhile", false}, Case{"replaced meanwhile", true}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_.path() / "ADDS");
    fs::create_directory(home_.path() / "ADDS");
    SaveAsAnotherNode("_001_001.ADD", Advert("JANE", "Jane's lamp"));
    DoorProcess jane = Browsing("Jane Doe", "Jane");
    ASSERT_TRUE(jane.ReadUntil(kBrowsePrompt)) << jane.received() << jane.ErrorOutput();
    ASSERT_THAT(jane.received(), HasSubstr("Jane's lamp"));

    fs::remove(Adds("_001_001.ADD"));
    if (c.repost) SaveAsAnotherNode("_001_001.ADD", Advert("JOHN", "John's boat"));
    const size_t before_d = jane.received().size();
    jane.Send("d");
    // The store's part is done before anything is shown; the browse goes on after the
    // notice's pause (the screen's own test follows it there).
    ASSERT_TRUE(jane.ReadUntil(kNotFound)) << jane.received() << jane.ErrorOutput();
    const std::string after_d = jane.received().substr(before_d);
    EXPECT_THAT(after_d, Not(HasSubstr("Advert Deleted!")));
    EXPECT_THAT(after_d, Not(HasSubstr("Error Code")));

    if (c.repost) {
      EXPECT_EQ(home_.Read("ADDS/_001_001.ADD"), Advert("JOHN", "John's boat"))
          << "John's advert is not Jane's to delete";
    }
    EXPECT_EQ(FileNames(home_.path() / "ADDS"),
              c.repost ? std::vector<std::string>{"_001_001.ADD"} : std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(home_.path() / "!BADPASS.LOG")) << "nobody was refused";
  }
}

// The browse lists the area once and walks it; what other nodes save, delete and save
// again meanwhile is seen as the caller steps on.
TEST_F(AdvertNodes, TheBrowseShowsWhatOtherNodesSaveAndSkipsWhatTheyDelete) {
  for (int number : {1, 3, 5, 7, 201}) {
    SaveAsAnotherNode(
        "_001_" + std::string(number < 10 ? "00" : "") + std::to_string(number) + ".ADD",
        Advert("JOHN", "Item " + std::to_string(number)));
  }
  DoorProcess jane = Browsing("Jane Doe", "Jane");
  Steps(jane, {{kBrowsePrompt, "n"}, {kBrowsePrompt, ""}});
  ASSERT_EQ(NumbersShown(jane.received()), (std::vector<int>{1, 3}));

  SaveAsAnotherNode("_001_002.ADD", Advert("ANN", "Saved behind"));  // below the browse's place
  fs::remove(Adds("_001_005.ADD"));                                  // ahead of it
  fs::remove(Adds("_001_007.ADD"));                                  // and saved again
  SaveAsAnotherNode("_001_007.ADD", Advert("BOB", "Saved again"));
  for (int step = 0; step < 3; ++step) Steps(jane, {{"", "n"}, {kBrowsePrompt, ""}});
  jane.Send("n");
  ASSERT_TRUE(jane.ReadUntil(kEndOfList)) << jane.received() << jane.ErrorOutput();
  // 5 is gone when the walk comes to it: the area is listed again there, and that
  // listing holds 2, which comes first of what is left.
  EXPECT_EQ(NumbersShown(jane.received()), (std::vector<int>{1, 3, 2, 7, 201}))
      << "5 skipped, 2 shown before the end, 201 shown";
  EXPECT_THAT(jane.received(), HasSubstr("Saved again"));
  EXPECT_THAT(jane.received(), Not(HasSubstr("Item 7")));
  EXPECT_THAT(jane.received(), HasSubstr("Saved behind"));
  Steps(jane, {{"Press Enter To Continue: ", " "}});
  testing::LeaveByQ(jane);
}

// A sysop's home may hold what no door wrote: a directory, a FIFO or a link under an
// advert's name, and a temporary a door killed while saving left behind.
TEST_F(AdvertNodes, EntriesThatAreNoAdvertAreSkippedAndOldTemporariesCleared) {
  fs::create_directory(Adds("_001_001.ADD"));
  ASSERT_EQ(mkfifo(Adds("_001_002.ADD").c_str(), 0644), 0);
  home_.Write("outside.txt", Advert("ROOT", "Not in ADDS"));
  fs::create_symlink(home_.path() / "outside.txt", Adds("_001_003.ADD"));
  SaveAsAnotherNode("_001_004.ADD", Advert("JOHN", "A real advert"));
  home_.Write("ADDS/.hgp-1-2-3.tmp", "half an advert");
  home_.Write("ADDS/.hgp-4-5-6.tmp", "another node saving now");
  const timeval two_hours_ago[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
  ASSERT_EQ(utimes(Adds(".hgp-1-2-3.tmp").c_str(), two_hours_ago), 0);

  DoorProcess jane = Browsing("Jane Doe", "Jane");
  Steps(jane, {{kBrowsePrompt, "n"}, {"Press Enter To Continue: ", " "}});
  // Browsed twice in the call: the sysop is told once.
  Steps(jane, {{"1.41.", "v"},
               {"Select Area: ", "1\r"},
               {kBrowsePrompt, "n"},
               {"Press Enter To Continue: ", " "}});
  testing::LeaveByQ(jane);
  EXPECT_EQ(NumbersShown(jane.received()), (std::vector<int>{4, 4}));
  EXPECT_THAT(jane.received(), Not(HasSubstr("Not in ADDS")));
  EXPECT_THAT(jane.received(), Not(HasSubstr("Error Code")));
  const std::string told = jane.ErrorOutput();
  for (const char* name : {"_001_001.ADD", "_001_002.ADD", "_001_003.ADD"}) {
    const std::regex once(std::string("[^\n]*") + name + "[^\n]*\n");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(told.begin(), told.end(), once), std::sregex_iterator()),
        1)
        << name << " in: " << told;
  }
  EXPECT_FALSE(fs::exists(Adds(".hgp-1-2-3.tmp"))) << "older than an hour: removed";
  EXPECT_TRUE(fs::exists(Adds(".hgp-4-5-6.tmp"))) << "another node's, still being saved";
  EXPECT_TRUE(fs::is_directory(Adds("_001_001.ADD"))) << "the sysop's own, left alone";
  EXPECT_TRUE(fs::is_symlink(Adds("_001_003.ADD")));
}

}  // namespace
}  // namespace hgp::adverts
