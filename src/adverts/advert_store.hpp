// The advert files in ADDS under the door's home: their names, the listing of an area,
// the next free number, the next advert of a browse, and writing, reading and removing
// one. Every other part of the door (the screens, the sysop's tools) reads and changes
// adverts only through here. Files only, through the platform, and never a print: a
// print can end the call, so every operation here is finished before the screen that
// asked shows anything.
//
// Other nodes change the area at any moment. So nothing here rests on a look taken
// before: a file listed but gone by the time it is read is skipped as if it had never
// been there, a number is taken only by creating its file (which fails when another node
// was first), and an advert is removed only while it still holds what was read.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adverts/advert_record.hpp"
#include "call/record_numbers.hpp"
#include "call/record_walk.hpp"
#include "platform/files/files.hpp"
#include "platform/files/record_directory.hpp"

namespace hgp::adverts {

// The area key of an area number, which names its advert files: three digits at least
// (7 gives 007; 1234 stays 1234). Advert numbers are written into file names the same way.
std::string AreaKey(int area_number);

// An advert as a listing names it: its number and its file's name as the host spells it.
using ListedAdvert = call::RecordWalk::Listed;
using Removal = platform::RecordDirectory::Removal;

// One advert's file as it was read.
struct StoredAdvert {
  std::string area_key;
  int number = 0;
  std::string file;   // its name in ADDS
  std::string bytes;  // as read: what Remove is given back, so it removes this advert only
  // Nothing when the file ends before its first description line: no advert, though
  // its number is taken.
  std::optional<AdvertRecord> record;
};

class AdvertStore {
 public:
  // Told the host path of an entry named like an advert that is no regular file (a
  // directory, a FIFO, a device, a symbolic link): it is skipped as no advert, and left.
  using StrayEntry = std::function<void(const std::string& host_path)>;

  // `door_path` is DoorPath, DOS-style.
  AdvertStore(platform::Files& files, std::string_view door_path, StrayEntry stray = {});

  // "_" area key "_" number key ".ADD": area 1, advert 5 is _001_005.ADD. A number of four
  // or more digits is not padded, so it names a longer file (_001_1000.ADD), which never
  // falls together with a three-digit one on this file system.
  static std::string FileName(std::string_view area_key, int number);
  // The advert number a file of area `area_key` is named for, its letters in any case
  // (_001_005.add is advert 5 of area 001); nothing for any other name.
  static std::optional<int> NumberOf(std::string_view area_key, std::string_view file);

  // The area's adverts in one listing of ADDS, rising numbers. Entries that are no
  // regular file are left out (and told to StrayEntry); what the listing cannot tell
  // apart is left for the read to find. Old temporaries are cleared on the way
  // (RecordDirectory::List).
  std::vector<ListedAdvert> List(std::string_view area_key);

  // The lowest number from 1 on that the listing does not hold. No upper bound.
  int NextFreeNumber(std::string_view area_key);

  // Writes `record` whole under the lowest free number of the area and answers that
  // number. A number another node takes in the meantime is passed over: the area is
  // listed again and the next free one taken, so two nodes posting at once get two
  // adverts. Nothing half-written is ever seen under an advert's name, and a failure
  // (61 for a full disk) leaves nothing behind.
  int Add(std::string_view area_key, const AdvertRecord& record);

  // The advert as its file is now; nothing when the file is gone, empty (it is removed,
  // as the empty file it is counts as no advert) or no regular file (told to StrayEntry).
  std::optional<StoredAdvert> Read(const ListedAdvert& advert);
  // Advert `number` of the area as its file is now, found in any letter case: its name
  // as FileName gives it is read first, and the area listed only when that is missing.
  std::optional<StoredAdvert> Find(std::string_view area_key, int number);

  // The next advert of a browse: the walk's next number whose file is an advert now,
  // passed. The area is listed when the walk begins or runs out, and again when the
  // file chosen is gone, empty or no regular file (the number of the last two is passed;
  // an advert saved later under the number of one gone is another, to be shown). Nothing
  // once a listing holds no number the walk has not passed.
  std::optional<StoredAdvert> Next(std::string_view area_key, call::RecordWalk& walk);

  // The one way an advert leaves ADDS (a caller's delete, the sysop's tools): `advert`'s
  // file is removed only while it still holds `advert.bytes`. kChanged when another
  // advert has its number by now (left as it is), kGone when nothing has.
  Removal Remove(const StoredAdvert& advert);

 private:
  // A listing with the numbers of what is named like a record and is none: they are no
  // more free than the records'.
  using Listing = call::TakenNumbers;
  Listing ListAll(std::string_view area_key);
  using Found = platform::RecordDirectory::Found;
  std::optional<StoredAdvert> ReadAs(std::string_view area_key, const ListedAdvert& advert,
                                     Found& found);
  // Saves `bytes_for(number)` under the area's lowest free number.
  int SaveAs(std::string_view area_key, const std::function<std::string(int number)>& bytes_for);

  platform::RecordDirectory directory_;
  StrayEntry stray_;
};

}  // namespace hgp::adverts
