// The market as a tool shows it: the areas of HGPAREAS.CFG with their adverts in rising
// order, each read through the advert store as a browse reads it. Safe while nodes post
// and delete: an advert that goes between the listing and its reading is skipped, as if
// it had never been there, and no link or FIFO in a record's place is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adverts/advert_record.hpp"
#include "adverts/advert_store.hpp"
#include "platform/files/files.hpp"
#include "tools/progress_line.hpp"
#include "tools/record_directories.hpp"

namespace hgp::tools {

// One advert file read through the store: the advert, or why there is none. `gone`
// says it went meanwhile (deleted by a node), which is no fault of the home.
struct AdvertReading {
  std::optional<adverts::AdvertRecord> advert;
  // The file as it was read, for the store's removal, which removes it only while it
  // still holds these bytes.
  std::optional<adverts::StoredAdvert> stored;
  bool gone = false;
  std::string problem;  // for the sysop: "a symbolic link", "too short to be an advert"
};
AdvertReading ReadAdvert(adverts::AdvertStore& store, const AdvertEntry& entry);

struct ListedAdvert {
  int number = 0;
  std::string file;  // its name in ADDS, as the store names it
  adverts::AdvertRecord advert;
};
struct CatalogueArea {
  int number = 0;
  std::string name;  // as the area list holds it
  std::vector<ListedAdvert> adverts;
};
struct Catalogue {
  std::vector<CatalogueArea> areas;
  // Entries passed over, one sentence each, for standard error.
  std::vector<std::string> skipped;
};

// Every area of the home `door_path` (DoorPath), or only area `only_area`. Fails
// (ToolFailure) when there is no area list, or no such area in it.
Catalogue ReadCatalogue(platform::Files& files, std::string_view door_path,
                        std::optional<int> only_area, ProgressLine& progress);

}  // namespace hgp::tools
