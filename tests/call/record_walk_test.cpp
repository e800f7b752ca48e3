// The walk through a directory of records, worked out on a directory of its own: what
// each step visits, when it lists again, and that no listing can hold it for ever.
#include "call/record_walk.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hgp::call {
namespace {

using Found = platform::RecordDirectory::Found;

// Numbers and what a read of each finds; what a listing names may differ from what a
// read finds, as another node's changes make it.
struct Directory {
  std::vector<int> listed;
  std::map<int, Found> found;  // kRecord unless told
  int listings = 0;

  std::vector<RecordWalk::Listed> List() {
    ++listings;
    std::vector<RecordWalk::Listed> names;
    for (int number : listed) names.push_back({number, std::to_string(number)});
    return names;
  }
  std::optional<int> Read(const RecordWalk::Listed& record, Found& found_now) {
    const auto told = found.find(record.number);
    found_now = told == found.end() ? Found::kRecord : told->second;
    if (found_now != Found::kRecord) return std::nullopt;
    return record.number;
  }
};

// The numbers a whole walk visits, each passed as it is shown (as a browse does).
std::vector<int> WalkToTheEnd(Directory& directory, RecordWalk& walk) {
  std::vector<int> shown;
  while (const std::optional<int> number =
             walk.Step<int>([&] { return directory.List(); },
                            [&](const RecordWalk::Listed& record, Found& found) {
                              return directory.Read(record, found);
                            })) {
    shown.push_back(*number);
    walk.Pass(*number);
  }
  return shown;
}

TEST(RecordWalk, VisitsInRisingOrderAndListsOnlyAtItsStartAndItsEnd) {
  Directory directory{{7, 2, 30, 4}, {}, 0};
  RecordWalk walk;
  EXPECT_EQ(WalkToTheEnd(directory, walk), (std::vector<int>{2, 4, 7, 30}));
  EXPECT_EQ(directory.listings, 2);
}

TEST(RecordWalk, WhatIsSavedMeanwhileAboveOrBelowIsVisitedBeforeTheEnd) {
  Directory directory{{2, 5}, {}, 0};
  RecordWalk walk;
  const auto step = [&] {
    return walk.Step<int>(
        [&] { return directory.List(); },
        [&](const RecordWalk::Listed& r, Found& f) { return directory.Read(r, f); });
  };
  ASSERT_EQ(step(), 2);
  walk.Pass(2);
  directory.listed = {1, 2, 5, 9};  // saved below the walk's place and above it
  ASSERT_EQ(step(), 5);
  walk.Pass(5);
  EXPECT_EQ(WalkToTheEnd(directory, walk), (std::vector<int>{1, 9}));
}

TEST(RecordWalk, AFileThatIsNoRecordIsPassedAndOneGoneIsNot) {
  // 2 is removed by another node between the listing and its read.
  Directory directory{
      {1, 2, 3}, {{1, Found::kNotAFile}, {2, Found::kMissing}, {3, Found::kEmpty}}, 0};
  RecordWalk walk;
  const auto step = [&] {
    return walk.Step<int>(
        [&] {
          const std::vector<RecordWalk::Listed> names = directory.List();
          std::erase(directory.listed, 2);  // gone by the read
          return names;
        },
        [&](const RecordWalk::Listed& r, Found& f) { return directory.Read(r, f); });
  };
  EXPECT_EQ(step(), std::nullopt);
  // Another node saves a record under the number of the one that was gone.
  directory.listed.push_back(2);
  directory.found.erase(2);
  EXPECT_EQ(WalkToTheEnd(directory, walk), std::vector<int>{2}) << "2 was not passed";
}

// A listing that goes on naming a file no read can find (a stale network listing) holds
// the step no longer than a second look at it.
TEST(RecordWalk, AListingThatKeepsNamingAFileGoneEndsTheStep) {
  Directory directory{{1, 2}, {{1, Found::kMissing}}, 0};
  RecordWalk walk;
  EXPECT_EQ(WalkToTheEnd(directory, walk), std::vector<int>{2});
  EXPECT_LE(directory.listings, 5);
}

}  // namespace
}  // namespace hgp::call
