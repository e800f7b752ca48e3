// The advert files: their names and lines to the byte, the numbers a new advert takes,
// the adverts a browse's walk finds, the removal, and what reaches the disk when another
// node or a full disk gets in the way.
#include "adverts/advert_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/files/linux_file_system.hpp"
#include "support/call/door_home.hpp"
#include "support/platform/child_process.hpp"
#include "support/platform/test_host.hpp"

namespace hgp::adverts {
namespace {

using testing::DoorHome;
using ::testing::ElementsAre;

// Checks AdvertStore on an in-memory file system: the bytes Add writes, the number it settles on,
// what Read and ReadOwner take from a file, and which adverts NextAdvert finds. Most tests put
// files in place, call the store and then look at the directory, so the result and what is left
// behind are both covered. Trouble during a save is played by a file system that loses a race at
// Link and by one with little space. Failures are expected as DoorError exceptions with their
// number.
const AdvertRecord kSofa{"05-17-2024",  "JANE DOE", "001",
                         "Sofa, Large", "$25 ONO",  {"Blue, three seats.", "Collect only."}};
// The second line is the advert's number, which is not part of AdvertRecord. This text therefore
// fits kSofa only when it is saved as number 3.
const std::string kSofaFile =
    "05-17-2024\r\n3\r\nJANE DOE\r\n001\r\nSofa, Large\r\n$25 ONO\r\n"
    "Blue, three seats.\r\nCollect only.\r\n";

// An advert file whose line 3 names `alias`.
std::string AdvertBy(std::string_view alias) {
  return "05-01-2024\r\n1\r\n" + std::string(alias) + "\r\n002\r\nLamp\r\n$5\r\nWorks.\r\n";
}

class Store : public ::testing::Test {
 protected:
  std::string AddsPath(std::string_view name) { return "ADDS/" + std::string(name); }
  void AddAdvert(std::string_view name, std::string_view bytes = AdvertBy("JOHN ROE")) {
    home_.Add(AddsPath(name), bytes);
  }
  std::vector<std::string> AddsNames() {
    std::vector<std::string> names;
    // The listing must succeed, so a missing directory is not mistaken for an empty one.
    EXPECT_EQ(home_.host().ListDirectory(home_.PathOf("ADDS"), names), 0);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The advert as its file is now, found as a delete by number finds it.
  std::optional<AdvertRecord> Record(int number, std::string_view area = "001") {
    const std::optional<StoredAdvert> advert = store_.Find(area, number);
    if (!advert) return std::nullopt;
    return advert->record;
  }
  // The numbers a whole browse of the area is shown, in order.
  std::vector<int> Browse(std::string_view area = "001") {
    std::vector<int> shown;
    call::RecordWalk walk;
    while (std::optional<StoredAdvert> advert = store_.Next(area, walk)) {
      shown.push_back(advert->number);
    }
    return shown;
  }

  DoorHome home_;
  platform::Files files_ = home_.FilesIn();
  std::vector<std::string> strays_;
  AdvertStore store_{files_, "/SRV/BBS/HGPORT",
                     [this](const std::string& path) { strays_.push_back(path); }};
};

// Three digits are a minimum, not a limit: 5 becomes 005, while 1000 is written in full, so it
// cannot collide with a shorter number.
TEST(AdvertNames, PadAreaAndNumberToThreeDigitsAndNoFurther) {
  EXPECT_EQ(AreaKey(7), "007");
  EXPECT_EQ(AreaKey(12), "012");
  EXPECT_EQ(AreaKey(123), "123");
  EXPECT_EQ(AreaKey(1234), "1234");
  EXPECT_EQ(AdvertStore::FileName("001", 5), "_001_005.ADD");
  EXPECT_EQ(AdvertStore::FileName("012", 140), "_012_140.ADD");
  EXPECT_EQ(AdvertStore::FileName("001", 1000), "_001_1000.ADD");
  EXPECT_EQ(AdvertStore::FileName("1234", 33), "_1234_033.ADD");
}

TEST(AdvertNames, ANameIsReadBackAsItsNumberInAnyCaseAndOnlyInTheFormItIsWritten) {
  struct Case {
    const char* area;
    const char* file;
    std::optional<int> number;
  };
  const Case cases[] = {
      {"001", "_001_005.ADD", 5},
      {"001", "_001_005.add", 5},
      {"001", "_001_200.Add", 200},
      {"001", "_001_1000.ADD", 1000},
      {"1234", "_1234_033.ADD", 33},
      {"001", "_002_005.ADD", std::nullopt},
      {"001", "_001_05.ADD", std::nullopt},  // not padded as the door pads
      {"001", "_001_0005.ADD", std::nullopt},
      {"001", "_001_000.ADD", std::nullopt},
      {"001", "_001_005.ADD.bak", std::nullopt},
      {"001", "_001_5x5.ADD", std::nullopt},
      {"001", "_001_.ADD", std::nullopt},
      {"001", "_0010_005.ADD", std::nullopt},
      {"001", "x001_005.ADD", std::nullopt},
      {"001", "_001_99999999999.ADD", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvertStore::NumberOf(c.area, c.file), c.number) << c.area << " " << c.file;
  }
}

// Numbers 1 and 2 are taken, so the advert becomes 3, in its file name and in its second line
// alike.
TEST_F(Store, WritesTheAdvertsLinesUnderTheNextFreeNumber) {
  AddAdvert("_001_001.ADD");
  AddAdvert("_001_002.ADD");
  EXPECT_EQ(store_.Add("001", kSofa), 3);
  EXPECT_EQ(home_.Contents("ADDS/_001_003.ADD"), kSofaFile);
  EXPECT_THAT(AddsNames(), ElementsAre("_001_001.ADD", "_001_002.ADD", "_001_003.ADD"))
      << "no temporary file left";
}

TEST_F(Store, ReadsBackWhatItWrote) {
  store_.Add("001", kSofa);
  const std::optional<StoredAdvert> advert = store_.Find("001", 1);
  ASSERT_TRUE(advert);
  EXPECT_EQ(advert->record, kSofa);
  EXPECT_EQ(advert->file, "_001_001.ADD");
  EXPECT_EQ(advert->bytes, home_.Contents("ADDS/_001_001.ADD"));
  EXPECT_EQ(PosterOf(advert->bytes), "JANE DOE");
}

TEST_F(Store, NumbersAreTakenFromTheFirstGapAndEachAreaCountsAlone) {
  AddAdvert("_001_001.ADD");
  AddAdvert("_001_002.ADD");
  AddAdvert("_001_004.ADD");
  AddAdvert("_002_003.ADD");
  EXPECT_EQ(store_.Add("001", kSofa), 3);
  EXPECT_EQ(store_.Add("001", kSofa), 5);
  EXPECT_EQ(store_.Remove(*store_.Find("001", 2)), Removal::kRemoved);
  EXPECT_FALSE(home_.Has("ADDS/_001_002.ADD"));
  EXPECT_EQ(store_.Add("001", kSofa), 2) << "a removed advert's number is free again";
  EXPECT_EQ(store_.Add("002", kSofa), 1);
}

// A poster takes the lowest number the listing does not hold, without opening any file
// to see what it holds: an empty file keeps its number until a browse or a delete meets
// it, finds it no advert and removes it.
TEST_F(Store, AnEmptyFileIsNoAdvertAndIsRemovedWhenMet) {
  AddAdvert("_001_001.ADD", "");
  AddAdvert("_001_002.ADD");
  EXPECT_EQ(store_.NextFreeNumber("001"), 3);
  EXPECT_EQ(Browse(), std::vector<int>{2});
  EXPECT_FALSE(home_.Has("ADDS/_001_001.ADD")) << "removed as the browse met it";
  EXPECT_EQ(store_.Add("001", kSofa), 1);
  EXPECT_EQ(Record(1), kSofa);
  AddAdvert("_001_004.ADD", "");
  EXPECT_EQ(store_.Find("001", 4), std::nullopt);
  EXPECT_FALSE(home_.Has("ADDS/_001_004.ADD"));
}

TEST_F(Store, ANumberAlreadyThereInAnyCaseIsNotReplaced) {
  // On a file system that tells capitals from small letters, _001_001.ADD could be created beside
  // this file, so the number has to be compared without regard to case. The content is too short
  // to be an advert, but it is not empty and so holds its number.
  AddAdvert("_001_001.add", "theirs\r\n");
  EXPECT_EQ(store_.Add("001", kSofa), 2);
  EXPECT_EQ(home_.Contents("ADDS/_001_001.add"), "theirs\r\n");
}

// Another node takes the number between this node's probe and its link.
class RacedFileSystem : public testing::MemoryFileSystem {
 public:
  // The path the other node takes at the first Link to it. It is then cleared, so the race happens
  // once.
  std::string taken_path;
  int Link(const std::string& existing, const std::string& new_path) override {
    if (new_path == taken_path) {
      AddFile(new_path, AdvertBy("OTHER NODE"));
      taken_path.clear();
    }
    // For the raced path the base class now finds a file already there, just as a real link would
    // after another node had won.
    return MemoryFileSystem::Link(existing, new_path);
  }
};

TEST(AdvertStoreRace, ANumberTakenMeanwhileIsPassedOverAndTheOtherAdvertKept) {
  RacedFileSystem host;
  host.AddDirectory("/home/ADDS");
  host.AddFile("/home/ADDS/_001_001.ADD", AdvertBy("FIRST"));
  host.AddFile("/home/ADDS/_001_003.ADD", AdvertBy("THIRD"));
  host.taken_path = "/home/ADDS/_001_002.ADD";
  platform::Files files(host, {}, "/home");
  AdvertStore store(files, "/HOME");
  EXPECT_EQ(store.Add("001", kSofa), 4);
  EXPECT_EQ(host.Contents("/home/ADDS/_001_002.ADD"), AdvertBy("OTHER NODE"));
  EXPECT_EQ(store.Find("001", 4)->record, kSofa);
  std::vector<std::string> names;
  host.ListDirectory("/home/ADDS", names);
  EXPECT_EQ(names.size(), 4u) << "no temporary file left";
}

TEST_F(Store, AFullDiskIsError61AndLeavesNothing) {
  AddAdvert("_001_001.ADD");
  // Too little for the advert: its first five lines alone take 12 + 3 + 10 + 5 + 13 = 43 bytes.
  home_.host().SetFreeSpace(40);
  try {
    store_.Add("001", kSofa);
    // Reached only if Add returns without throwing.
    ADD_FAILURE() << "no failure";
  } catch (const platform::DoorError& error) {
    EXPECT_EQ(error.number(), platform::kDiskFull);
  }
  EXPECT_THAT(AddsNames(), ElementsAre("_001_001.ADD"));
}

TEST_F(Store, AMissingAdvertDirectoryIsError76) {
  AdvertStore elsewhere(files_, "/SRV/BBS/NOWHERE");
  try {
    elsewhere.Add("001", kSofa);
    ADD_FAILURE() << "no failure";
  } catch (const platform::DoorError& error) {
    EXPECT_EQ(error.number(), platform::kPathNotFound);
  }
}

TEST_F(Store, CarriageReturnsAndLineFeedsTypedIntoAFieldDoNotShiftTheLines) {
  AdvertRecord typed{"05-17-2024", "JANE\rDOE", "001",
                     "So\nfa",     "$2\r\n5",   {"Blue\n", "\r", "Collect\x01 only."}};
  store_.Add("001", typed);
  EXPECT_EQ(home_.Contents("ADDS/_001_001.ADD"),
            "05-17-2024\r\n1\r\nJANEDOE\r\n001\r\nSofa\r\n$25\r\nBlue\r\n\r\n"
            "Collect\x01 only.\r\n");
  const std::optional<AdvertRecord> read = Record(1);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->price, "$25");
  EXPECT_THAT(read->description, ElementsAre("Blue", "", "Collect\x01 only."));
}

TEST_F(Store, TheDescriptionEndsAtItsFirstEmptyLineAndAfterTen) {
  AdvertRecord record = kSofa;
  record.description = {"one", "two", "", "four"};
  store_.Add("001", record);
  EXPECT_THAT(Record(1)->description, ElementsAre("one", "two"));
  record.description.assign(12, "x");
  store_.Add("001", record);
  EXPECT_EQ(Record(2)->description.size(), 10u);
}

TEST_F(Store, ReadingTakesAnyFileOfAnotherCopyOfTheDoorLineByLine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::vector<std::string>> description;  // nothing: no advert
  };
  const std::string heading = "05-17-2024\r\n9\r\nJANE\r\n001\r\nSofa\r\n$25\r\n";
  const Case cases[] = {
      {"ends within its heading", "05-17-2024\r\n9\r\nJANE\r\n", std::nullopt},
      {"six lines", heading, std::nullopt},
      {"a last line without its end", heading + "Blue", std::vector<std::string>{"Blue"}},
      {"an empty seventh line", heading + "\r\n", std::vector<std::string>{""}},
      {"lines past the tenth",
       heading + "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
       std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"lines a Linux editor ended", "05-17-2024\n9\nJANE\n001\nSofa\n$25\nBlue\n",
       std::vector<std::string>{"Blue"}},
  };
  for (const Case& c : cases) {
    home_.Add("ADDS/_001_009.ADD", c.bytes);
    const std::optional<StoredAdvert> advert = store_.Find("001", 9);
    ASSERT_TRUE(advert) << c.what;
    EXPECT_EQ(advert->bytes, c.bytes) << c.what;
    const std::optional<AdvertRecord>& read = advert->record;
    ASSERT_EQ(read.has_value(), c.description.has_value()) << c.what;
    if (!read) continue;
    EXPECT_EQ(read->item_name, "Sofa") << c.what;
    EXPECT_EQ(read->price, "$25") << c.what;
    EXPECT_EQ(read->description, *c.description) << c.what;
  }
}

TEST_F(Store, TheOwnerIsLineThreeAndAShortFileHasNone) {
  AddAdvert("_001_001.ADD", "05-17-2024\r\n1\r\n jane doe \r\n");
  AddAdvert("_001_002.ADD", "05-17-2024\r\n2\r\n");
  EXPECT_EQ(PosterOf(home_.Contents("ADDS/_001_001.ADD")), " jane doe ");
  EXPECT_EQ(PosterOf(home_.Contents("ADDS/_001_002.ADD")), "");
}

TEST_F(Store, ABrowseWalksEveryAdvertOfTheAreaInRisingOrderAndSkipsEmptyFiles) {
  for (const char* name : {"_001_003.ADD", "_001_007.ADD", "_001_200.ADD", "_001_201.add",
                           "_001_1000.ADD", "_002_001.ADD"}) {
    AddAdvert(name);
  }
  AddAdvert("_001_005.ADD", "");
  AddAdvert("_001_007.add", AdvertBy("SAME NUMBER"));  // to the door, the same file as 7's
  EXPECT_EQ(Browse(), (std::vector<int>{3, 7, 200, 201, 1000}));
  EXPECT_EQ(store_.Find("001", 7)->bytes, AdvertBy("JOHN ROE")) << "the name as the door writes it";
  EXPECT_FALSE(home_.Has("ADDS/_001_005.ADD")) << "met on the way and removed";
  EXPECT_EQ(Browse("003"), std::vector<int>{});
}

// A directory, a FIFO or a device under an advert's name is no advert: skipped and told,
// never an error that would end every call reaching the area.
TEST_F(Store, EntriesThatAreNoRegularFileAreSkippedAndTold) {
  home_.host().AddDirectory(home_.PathOf("ADDS/_001_001.ADD"));
  home_.host().AddOther(home_.PathOf("ADDS/_001_002.ADD"));
  AddAdvert("_001_003.ADD");
  EXPECT_EQ(Browse(), std::vector<int>{3});
  EXPECT_EQ(std::set<std::string>(strays_.begin(), strays_.end()),
            (std::set<std::string>{home_.PathOf("ADDS/_001_001.ADD"),
                                   home_.PathOf("ADDS/_001_002.ADD")}));
  EXPECT_EQ(store_.NextFreeNumber("001"), 4) << "their numbers are not free either";
  EXPECT_EQ(store_.Find("001", 2), std::nullopt);
  EXPECT_TRUE(home_.Has("ADDS/_001_002.ADD"));
}

// The browse's walk meets a file another node removed after the listing: skipped as if
// it had never been there, the area listed again for what is there now.
class RemovedAfterListing : public testing::MemoryFileSystem {
 public:
  std::string removed_at_read;
  int ReadEntry(const std::string& path, std::string& contents, size_t limit) override {
    if (path == removed_at_read) Remove(path);
    return MemoryFileSystem::ReadEntry(path, contents, limit);
  }
};

TEST(AdvertStoreRace, AnAdvertGoneBetweenTheListingAndItsReadIsSkipped) {
  RemovedAfterListing host;
  for (int number : {1, 2, 3}) {
    host.AddFile("/home/ADDS/" + AdvertStore::FileName("001", number), AdvertBy("JOHN ROE"));
  }
  host.removed_at_read = "/home/ADDS/_001_002.ADD";
  platform::Files files(host, {}, "/home");
  AdvertStore store(files, "/HOME");
  call::RecordWalk walk;
  std::vector<int> shown;
  while (std::optional<StoredAdvert> advert = store.Next("001", walk))
    shown.push_back(advert->number);
  EXPECT_EQ(shown, (std::vector<int>{1, 3}));
}

// The one removal: the advert goes only while its file holds what was read of it.
TEST_F(Store, AnAdvertIsRemovedOnlyWhileItHoldsWhatWasRead) {
  AddAdvert("_001_001.ADD", AdvertBy("JANE DOE"));
  const StoredAdvert read = *store_.Find("001", 1);
  home_.Remove("ADDS/_001_001.ADD");
  EXPECT_EQ(store_.Remove(read), Removal::kGone);
  AddAdvert("_001_001.ADD", AdvertBy("JOHN ROE"));  // another advert took the number
  EXPECT_EQ(store_.Remove(read), Removal::kChanged);
  EXPECT_EQ(home_.Contents("ADDS/_001_001.ADD"), AdvertBy("JOHN ROE"));
  EXPECT_EQ(store_.Remove(*store_.Find("001", 1)), Removal::kRemoved);
  EXPECT_THAT(AddsNames(), ::testing::IsEmpty());
}

// The removal took an advert aside that is not the one read, and in that moment a poster
// on another node took its number: it is saved again under the next free number.
class NumberTakenAside : public testing::MemoryFileSystem {
 public:
  int RenameAside(const std::string& path, std::string& private_path) override {
    const int error = MemoryFileSystem::RenameAside(path, private_path);
    if (error == 0) AddFile(path, AdvertBy("THIRD"));
    return error;
  }
};

TEST(AdvertStoreRace, AnAdvertWhoseNumberIsTakenDuringARemovalIsSavedUnderAnother) {
  NumberTakenAside host;
  host.AddFile("/home/ADDS/_001_001.ADD", AdvertBy("SECOND"));
  platform::Files files(host, {}, "/home");
  AdvertStore store(files, "/HOME");
  const StoredAdvert shown{"001", 1, "_001_001.ADD", AdvertBy("FIRST"), {}};
  EXPECT_EQ(store.Remove(shown), Removal::kChanged);
  EXPECT_EQ(host.Contents("/home/ADDS/_001_001.ADD"), AdvertBy("THIRD"));
  // AdvertBy writes 1 on line 2: the one saved again says 2, its number now.
  EXPECT_EQ(host.Contents("/home/ADDS/_001_002.ADD"),
            "05-01-2024\r\n2\r\nSECOND\r\n002\r\nLamp\r\n$5\r\nWorks.\r\n");
  std::vector<std::string> names;
  host.ListDirectory("/home/ADDS", names);
  EXPECT_EQ(names.size(), 2u) << "nothing left aside";
}

// The limit belongs to browsing alone; Add goes on counting when 1 to 200 are taken.
TEST_F(Store, NumbersGoOnPast200) {
  for (int number = 1; number <= 200; ++number) AddAdvert(AdvertStore::FileName("001", number));
  EXPECT_EQ(store_.Add("001", kSofa), 201);
  EXPECT_TRUE(home_.Has("ADDS/_001_201.ADD"));
}

// A browse lists the area once as it begins and once more at its end, however many
// adverts it shows, and reads each advert it shows once; a post lists once and reads
// nothing. Names in another case cost nothing more (each would be a listing of its own
// if it were looked up by name).
TEST_F(Store, ABrowseListsTheAreaTwiceAndAPostOnceWhateverTheCaseOfTheNames) {
  for (int number = 1; number <= 40; ++number) {
    std::string name = AdvertStore::FileName("001", number);
    if (number % 2 == 0) name = "_001_" + name.substr(5, 3) + ".add";
    AddAdvert(name);
  }
  for (int number = 1; number <= 200; ++number) AddAdvert(AdvertStore::FileName("002", number));
  testing::MemoryFileSystem& host = home_.host();
  const auto asked = [&host](testing::FileOperation operation) { return host.Asked(operation); };
  const uint64_t listings = asked(testing::FileOperation::kListDirectory);
  const uint64_t reads = asked(testing::FileOperation::kReadFile);
  const uint64_t stats = asked(testing::FileOperation::kStat);
  EXPECT_EQ(Browse().size(), 40u);
  EXPECT_EQ(asked(testing::FileOperation::kListDirectory) - listings, 2u);
  EXPECT_EQ(asked(testing::FileOperation::kReadFile) - reads, 40u);
  EXPECT_EQ(store_.Add("001", kSofa), 41);
  EXPECT_EQ(asked(testing::FileOperation::kListDirectory) - listings, 3u);
  EXPECT_EQ(asked(testing::FileOperation::kReadFile) - reads, 40u);
  EXPECT_LE(asked(testing::FileOperation::kStat) - stats, 2u)
      << "the home found once, and nothing looked at by name";
}

// Nodes posting into one area at once, among adverts whose names another system wrote in
// lower case: every advert its own number, none under a number a name in another case
// holds, no temporary left.
TEST(AdvertStoreOnLinux, NodesPostingAtOnceAmongLowerCaseNamesGetANumberEach) {
  testing::TestHost host(testing::HostKind::kLinux);
  for (const char* name : {"_001_001.add", "_001_002.Add", "_001_004.add"}) {
    host.AddFile(std::string("HOME/ADDS/") + name, AdvertBy("COPIED"));
  }
  constexpr int kNodes = 16;
  constexpr int kEach = 5;
  const std::vector<int> statuses = testing::RunInChildrenAtOnce(kNodes, [&](int node) {
    platform::LinuxFileSystem linux_host;
    platform::Files files(linux_host, {}, host.root());
    AdvertStore store(files, host.root() + "/HOME");
    for (int i = 0; i < kEach; ++i) {
      AdvertRecord record = kSofa;
      record.item_name = "node " + std::to_string(node) + " advert " + std::to_string(i);
      store.Add("001", record);
    }
    return 0;
  });
  EXPECT_EQ(statuses, std::vector<int>(kNodes, 0));
  std::vector<std::string> names;
  ASSERT_EQ(host.file_system().ListDirectory(host.HostPathOf("HOME/ADDS"), names), 0);
  std::set<std::string> expected{"_001_001.add", "_001_002.Add", "_001_004.add"};
  for (int number = 1; expected.size() < 3 + kNodes * kEach; ++number) {
    if (number != 1 && number != 2 && number != 4)
      expected.insert(AdvertStore::FileName("001", number));
  }
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected)
      << "numbers 3, 5, 6 ... once each, no name twice in two cases, no temporary";
}

}  // namespace
}  // namespace hgp::adverts
