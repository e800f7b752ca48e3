// The advert files in ADDS under the door's home: their names, the next free number of
// an area, the next advert of a browse, and writing, reading and removing one. Files
// only, through the platform, and never a print: a print can end the call, so every
// operation here is finished before the screen that asked shows anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "adverts/advert_record.hpp"
#include "platform/files.hpp"

namespace hgp::adverts {

// Browsing shows adverts 1 to this number; later ones are kept, and deleted by number.
inline constexpr int kLastBrowsedNumber = 200;

// The area key of an area number, which names its advert files: three digits at least
// (7 gives 007; 1234 stays 1234). Advert numbers are written into file names the same way.
std::string AreaKey(int area_number);

class AdvertStore {
 public:
  // `door_path` is DoorPath, DOS-style.
  AdvertStore(platform::Files& files, std::string_view door_path);

  // "_" area key "_" number key ".ADD": area 1, advert 5 is _001_005.ADD. A number of four
  // or more digits is not padded, so it names a longer file (_001_1000.ADD), which never
  // falls together with a three-digit one on this file system.
  static std::string FileName(std::string_view area_key, int number);

  // The first number from `from` on whose file is missing or empty (an empty one is
  // deleted on the way). No upper bound.
  int NextFreeNumber(std::string_view area_key, int from = 1);

  // The first advert after number `after` whose file is there and not empty, up to
  // kLastBrowsedNumber; nothing past it.
  std::optional<int> NextAdvert(std::string_view area_key, int after);

  // Writes `record` whole under the next free number of the area and answers that
  // number. A number another node takes in the meantime is passed over for the next free
  // one, so two nodes posting at once get two adverts. Nothing half-written is ever seen
  // under an advert's name, and a failure (61 for a full disk) leaves nothing behind.
  int Add(std::string_view area_key, const AdvertRecord& record);

  // The advert in the file `file` of ADDS (a name FileName gives), or nothing when the
  // file ends before its first description line.
  std::optional<AdvertRecord> Read(std::string_view file);
  // Line 3 of the file, the poster's alias as stored (lines 1 and 2 are read past, and
  // nothing after line 3). A file too short to hold it names no poster: empty.
  std::string ReadOwner(std::string_view file);
  void Remove(std::string_view file);

  // The DOS-style path of `file` in ADDS.
  std::string PathOf(std::string_view file) const;

 private:
  platform::Files& files_;
  std::string adverts_directory_;
};

}  // namespace hgp::adverts
