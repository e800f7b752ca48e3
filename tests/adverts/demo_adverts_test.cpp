// The sample adverts ./run-door puts in its demo home: each one a whole advert the
// browse shows, as a posting would have written it, in an area of the sample list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "adverts/advert_store.hpp"
#include "platform/files/files.hpp"
#include "platform/files/linux_file_system.hpp"
#include "platform/text/text.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::adverts {
namespace {

namespace fs = std::filesystem;

// Reads each file in the demo's ADDS directory through AdvertStore and turns the record back into
// text with AdvertFileText, so a sample that the store can read but a posting would have laid out
// differently fails on its bytes. The area and advert numbers come from the file's name, and the
// area is held against the sample area list. The remaining checks keep each field within the form
// a posted answer takes.
TEST(DemoAdverts, AreWholeAdvertsInListedAreasAsAPostingWritesThem) {
  const fs::path samples = fs::path(HGP_SOURCE_DIR) / "samples";
  const std::string areas = testing::ReadFileBytes(samples / "HGPAREAS.CFG");
  // Areas are counted by their LF bytes, so the last area counts only if its line is ended.
  const int area_count = static_cast<int>(std::count(areas.begin(), areas.end(), '\n'));
  platform::LinuxFileSystem host;
  platform::Files files(host, {}, samples.string());
  AdvertStore store(files, (samples / "demo").string());
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(samples / "demo" / "ADDS")) {
    const std::string name = entry.path().filename().string();
    std::smatch parts;
    // The whole name must match: _002_001.ADD gives area 2 and advert 1, and a stray file stops
    // the test here.
    ASSERT_TRUE(std::regex_match(name, parts, std::regex("_([0-9]{3})_([0-9]{3})\\.ADD"))) << name;
    const int area = std::stoi(parts[1]);
    const int number = std::stoi(parts[2]);
    EXPECT_GE(area, 1) << name;
    EXPECT_LE(area, area_count) << name;
    const std::optional<StoredAdvert> stored = store.Read({number, name});
    ASSERT_TRUE(stored && stored->record) << name;
    const std::optional<AdvertRecord>& advert = stored->record;
    // What the posting would have written, byte for byte.
    EXPECT_EQ(testing::ReadFileBytes(entry.path()), AdvertFileText(*advert, number)) << name;
    EXPECT_THAT(advert->date_posted, ::testing::MatchesRegex("[01][0-9]-[0-3][0-9]-20[0-9][0-9]"));
    EXPECT_EQ(advert->poster_alias, platform::UpperCase(advert->poster_alias)) << name;
    // Three digits or more: 042 passes and 42 does not.
    EXPECT_THAT(advert->poster_number, ::testing::MatchesRegex("[0-9][0-9][0-9]+")) << name;
    EXPECT_LE(advert->item_name.size(), 62u) << name;
    EXPECT_THAT(advert->price, ::testing::MatchesRegex("\\$[1-9].*")) << name;
    ASSERT_FALSE(advert->description.empty()) << name;
    for (const std::string& line : advert->description) {
      EXPECT_FALSE(line.empty()) << name;
      EXPECT_LE(line.size(), 59u) << name;
    }
    ++seen;
  }
  // Without this an empty directory would pass, since the loop would check nothing.
  EXPECT_GE(seen, 4) << "a few adverts to browse";
}

}  // namespace
}  // namespace hgp::adverts
