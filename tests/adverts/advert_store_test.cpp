// The advert files: their names and lines to the byte, the numbers a new advert takes,
// the adverts a browse finds, and what reaches the disk when another node or a full disk
// gets in the way.
#include "adverts/advert_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/door_home.hpp"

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

  DoorHome home_;
  // Made from home_ and used by store_, so the three must stay declared in this order.
  platform::Files files_ = home_.FilesIn();
  AdvertStore store_{files_, "/SRV/BBS/HGPORT"};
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
  EXPECT_EQ(store_.Read("_001_001.ADD"), kSofa);
  EXPECT_EQ(store_.ReadOwner("_001_001.ADD"), "JANE DOE");
}

// In area 001 the numbers 1, 2 and 4 are taken, so the first advert fills the gap at 3 and the
// next goes to 5. After 2 is removed it is the lowest free number again. Area 002 holds only 3, so
// it starts at 1.
TEST_F(Store, NumbersAreTakenFromTheFirstGapAndEachAreaCountsAlone) {
  AddAdvert("_001_001.ADD");
  AddAdvert("_001_002.ADD");
  AddAdvert("_001_004.ADD");
  AddAdvert("_002_003.ADD");
  EXPECT_EQ(store_.Add("001", kSofa), 3);
  EXPECT_EQ(store_.Add("001", kSofa), 5);
  store_.Remove("_001_002.ADD");
  EXPECT_FALSE(home_.Has("ADDS/_001_002.ADD"));
  EXPECT_EQ(store_.Add("001", kSofa), 2) << "a removed advert's number is free again";
  EXPECT_EQ(store_.Add("002", kSofa), 1);
}

// Asking for the next free number changes the disk: an empty file in the way is deleted. It is put
// back before the second half, so that Add has to deal with it by itself.
TEST_F(Store, AnEmptyFileIsNoAdvertAndGivesUpItsNumber) {
  AddAdvert("_001_001.ADD", "");
  AddAdvert("_001_002.ADD");
  EXPECT_EQ(store_.NextFreeNumber("001"), 1);
  EXPECT_FALSE(home_.Has("ADDS/_001_001.ADD")) << "the probe deletes it";
  AddAdvert("_001_001.ADD", "");
  EXPECT_EQ(store_.Add("001", kSofa), 1);
  EXPECT_EQ(store_.Read("_001_001.ADD"), kSofa);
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

// With 1 and 3 present the first choice is 2, but it is gone by the time of the link. The search
// must go on past 3, which was there all along, and end at 4.
TEST(AdvertStoreRace, ANumberTakenMeanwhileIsPassedOverAndTheOtherAdvertKept) {
  RacedFileSystem host;
  host.AddDirectory("/home/ADDS");
  host.AddFile("/home/ADDS/_001_001.ADD", AdvertBy("FIRST"));
  host.AddFile("/home/ADDS/_001_003.ADD", AdvertBy("THIRD"));
  host.taken_path = "/home/ADDS/_001_002.ADD";
  platform::Files files(host, {}, "/home");
  // The store is given /HOME while the directory is /home, so its path has to be found without
  // regard to case.
  AdvertStore store(files, "/HOME");
  EXPECT_EQ(store.Add("001", kSofa), 4);
  EXPECT_EQ(host.Contents("/home/ADDS/_001_002.ADD"), AdvertBy("OTHER NODE"));
  EXPECT_EQ(store.Read("_001_004.ADD"), kSofa);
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

// CR and LF are dropped rather than replaced, so "$2\r\n5" is stored as "$25"; other control
// characters stay. Each field thus remains one line, and the fields after it keep their positions.
TEST_F(Store, CarriageReturnsAndLineFeedsTypedIntoAFieldDoNotShiftTheLines) {
  AdvertRecord typed{"05-17-2024", "JANE\rDOE", "001",
                     "So\nfa",     "$2\r\n5",   {"Blue\n", "\r", "Collect\x01 only."}};
  store_.Add("001", typed);
  EXPECT_EQ(home_.Contents("ADDS/_001_001.ADD"),
            "05-17-2024\r\n1\r\nJANEDOE\r\n001\r\nSofa\r\n$25\r\nBlue\r\n\r\n"
            "Collect\x01 only.\r\n");
  const std::optional<AdvertRecord> read = store_.Read("_001_001.ADD");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->price, "$25");
  // The line typed as a lone CR was not empty when Add looked for the end of the description, only
  // once it was stripped. It is stored as an empty line, and Read does not stop at it.
  EXPECT_THAT(read->description, ElementsAre("Blue", "", "Collect\x01 only."));
}

// An empty line in the record ends what is stored, so "four" is lost. Of twelve lines ten come
// back.
TEST_F(Store, TheDescriptionEndsAtItsFirstEmptyLineAndAfterTen) {
  AdvertRecord record = kSofa;
  record.description = {"one", "two", "", "four"};
  store_.Add("001", record);
  EXPECT_THAT(store_.Read("_001_001.ADD")->description, ElementsAre("one", "two"));
  record.description.assign(12, "x");
  store_.Add("001", record);
  EXPECT_EQ(store_.Read("_001_002.ADD")->description.size(), 10u);
}

// An advert needs at least seven lines: six of heading and one of description, which may be empty.
// Lines may end in LF alone, and the last may have no end at all.
TEST_F(Store, ReadingTakesAnyFileOfAnotherCopyOfTheDoorLineByLine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::vector<std::string>> description;  // nothing: no advert
  };
  const std::string heading = "05-17-2024\r\n9\r\nJANE\r\n001\r\nSofa\r\n$25\r\n";
  const Case cases[] = {
      {"empty", "", std::nullopt},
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
    const std::optional<AdvertRecord> read = store_.Read("_001_009.ADD");
    // Must stop the test on a mismatch, as the checks below dereference both values.
    ASSERT_EQ(read.has_value(), c.description.has_value()) << c.what;
    if (!read) continue;
    EXPECT_EQ(read->item_name, "Sofa") << c.what;
    EXPECT_EQ(read->price, "$25") << c.what;
    EXPECT_EQ(read->description, *c.description) << c.what;
  }
}

// The owner is returned with its blanks and small letters as they stand in the file. Three lines
// are enough for this, though Read would not take such a file as an advert.
TEST_F(Store, TheOwnerIsLineThreeAndAShortFileHasNone) {
  AddAdvert("_001_001.ADD", "05-17-2024\r\n1\r\n jane doe \r\n");
  AddAdvert("_001_002.ADD", "05-17-2024\r\n2\r\n");
  EXPECT_EQ(store_.ReadOwner("_001_001.ADD"), " jane doe ");
  EXPECT_EQ(store_.ReadOwner("_001_002.ADD"), "");
}

// The second argument is the last number seen, and the search starts after it: 0 finds 3, and 3
// finds 7, passing the empty 5 and deleting it. After 7 only 201 is left, which is beyond the
// browse's limit.
TEST_F(Store, ABrowseFindsAdvertsInOrderUpTo200AndSkipsEmptyFiles) {
  for (const char* name : {"_001_003.ADD", "_001_007.ADD", "_001_201.ADD", "_002_001.ADD"}) {
    AddAdvert(name);
  }
  AddAdvert("_001_005.ADD", "");
  EXPECT_EQ(store_.NextAdvert("001", 0), 3);
  EXPECT_EQ(store_.NextAdvert("001", 3), 7);
  EXPECT_FALSE(home_.Has("ADDS/_001_005.ADD")) << "probed and removed on the way";
  EXPECT_EQ(store_.NextAdvert("001", 7), std::nullopt) << "201 is never browsed";
  EXPECT_EQ(store_.NextAdvert("003", 0), std::nullopt);
}

// The limit of 200 is inclusive.
TEST_F(Store, ABrowseSeesAdvert200) {
  AddAdvert("_001_200.ADD");
  EXPECT_EQ(store_.NextAdvert("001", 0), 200);
  EXPECT_EQ(store_.NextAdvert("001", 200), std::nullopt);
}

// The limit belongs to browsing alone; Add goes on counting when 1 to 200 are taken.
TEST_F(Store, NumbersGoOnPast200) {
  for (int number = 1; number <= 200; ++number) AddAdvert(AdvertStore::FileName("001", number));
  EXPECT_EQ(store_.Add("001", kSofa), 201);
  EXPECT_TRUE(home_.Has("ADDS/_001_201.ADD"));
}

// Each browse step lists the area's directory once and reads only an advert that is
// there: 199 missing numbers cost no look of their own (each a round trip or more on a
// network file system).
TEST_F(Store, ABrowseStepListsTheDirectoryOnceAndReadsOnlyTheAdvertsThere) {
  AddAdvert("_001_150.ADD");
  testing::MemoryFileSystem& host = home_.host();
  // The counters run from the start of the test, so only the differences belong to the two browse
  // steps.
  const uint64_t reads = host.Asked(testing::FileOperation::kReadFile);
  const uint64_t listings = host.Asked(testing::FileOperation::kListDirectory);
  EXPECT_EQ(store_.NextAdvert("001", 0), 150);
  EXPECT_EQ(store_.NextAdvert("001", 150), std::nullopt);
  // The first step reads advert 150, and the second finds nothing after it to read.
  EXPECT_EQ(host.Asked(testing::FileOperation::kReadFile) - reads, 1u);
  EXPECT_LE(host.Asked(testing::FileOperation::kListDirectory) - listings, 8u)
      << "two steps: a listing each, and the home's path found without regard to case";
}

}  // namespace
}  // namespace hgp::adverts
