/*
 * Keeps each advert as a file of its own under the door's ADDS directory, with area and number
 * told by the file's name alone. There is no index: numbers are found by probing for names, and
 * Add claims one by creating its file. Read, ReadOwner and Remove take a bare file name, as
 * FileName builds it, and add the directory themselves.
 */
#include "adverts/advert_store.hpp"

#include "call/probe_file.hpp"
#include "platform/text.hpp"

namespace hgp::adverts {

namespace {

// An advert file is about a kilobyte at most; what lies beyond this is never an advert's.
constexpr platform::ReadLimit kAdvertLimit{64 * 1024, platform::ReadLimit::Beyond::kLeft};

std::string NumberKey(int number) {
  return platform::ZeroPadded(std::to_string(number), 3);
}

}  // namespace

std::string AreaKey(int area_number) {
  return NumberKey(area_number);
}

AdvertStore::AdvertStore(platform::Files& files, std::string_view door_path)
    : files_(files), adverts_directory_(std::string(door_path) + "\\ADDS\\") {}

// Area key "002" and number 7 give "_002_007.ADD".
std::string AdvertStore::FileName(std::string_view area_key, int number) {
  return "_" + std::string(area_key) + "_" + NumberKey(number) + ".ADD";
}

std::string AdvertStore::PathOf(std::string_view file) const {
  return adverts_directory_ + std::string(file);
}

// Gives the first gap at or after `from`, so a removed advert's number is used again: with 1, 2
// and 4 present, a search from 1 gives 3. Nothing reserves the number until Add creates the file.
int AdvertStore::NextFreeNumber(std::string_view area_key, int from) {
  call::DirectoryLook look(files_, adverts_directory_);
  int number = from;
  while (look.Probe(FileName(area_key, number)) == call::Presence::kPresent) ++number;
  return number;
}

// `after` itself is not probed, so passing back the last number returned walks the area upwards,
// over any gaps.
std::optional<int> AdvertStore::NextAdvert(std::string_view area_key, int after) {
  call::DirectoryLook look(files_, adverts_directory_);
  for (int number = after + 1; number <= kLastBrowsedNumber; ++number) {
    if (look.Probe(FileName(area_key, number)) == call::Presence::kPresent) return number;
  }
  return std::nullopt;
}

int AdvertStore::Add(std::string_view area_key, const AdvertRecord& record) {
  // The text is built anew for each try because its second line carries the number.
  for (int number = NextFreeNumber(area_key);; number = NextFreeNumber(area_key, number + 1)) {
    // Linked into place only if the name is still free: another node may have taken the
    // number since it was probed.
    if (files_.CreateWhole(PathOf(FileName(area_key, number)), AdvertFileText(record, number)) ==
        platform::Creation::kCreated) {
      return number;
    }
  }
}

std::optional<AdvertRecord> AdvertStore::Read(std::string_view file) {
  platform::LineReader lines =
      files_.OpenForReading(PathOf(file), platform::LineBreaks::kCrLfOrLf, kAdvertLimit);
  return ReadAdvertLines(lines);
}

std::string AdvertStore::ReadOwner(std::string_view file) {
  platform::LineReader lines =
      files_.OpenForReading(PathOf(file), platform::LineBreaks::kCrLfOrLf, kAdvertLimit);
  std::string line;
  // The alias is the third line, after date and number; a file that ends sooner gives an empty
  // owner, not an earlier line.
  for (int read = 0; read < 3; ++read) {
    if (lines.AtEnd()) return {};
    line = lines.ReadLine();
  }
  return line;
}

void AdvertStore::Remove(std::string_view file) {
  files_.Delete(PathOf(file));
}

}  // namespace hgp::adverts
