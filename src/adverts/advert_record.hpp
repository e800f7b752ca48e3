// One advert as its file holds it: seven to sixteen lines ended by CR LF, with no header,
// no count and no terminator, so that a file written here reads back in any other copy
// of the door and the other way round. The area is not in the file; its name tells it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/line_reader.hpp"

namespace hgp::adverts {

inline constexpr size_t kMostDescriptionLines = 10;

struct AdvertRecord {
  std::string date_posted;  // line 1: MM-DD-YYYY
  // Line 2 is the advert's number, written from the number the file is given and never
  // read: the file's name is what numbers an advert.
  std::string poster_alias;              // line 3: the poster's alias, upper-cased
  std::string poster_number;             // line 4: the poster's caller number, where replies go
  std::string item_name;                 // line 5
  std::string price;                     // line 6: with its "$"
  std::vector<std::string> description;  // lines 7 to 16: one to ten lines
  bool operator==(const AdvertRecord&) const = default;
};

// The file's bytes for `record` as advert `number`. The description ends at its first
// empty line, and at the tenth in any case. CR and LF are dropped from every field, so
// that no text a caller typed (the line editor keeps control characters) splits a line
// and moves every field after it.
std::string AdvertFileText(const AdvertRecord& record, int number);

// The advert in a file's lines, or nothing when the file ends within its first six
// lines. Up to ten description lines are read; the rest of the file is not.
std::optional<AdvertRecord> ReadAdvertLines(platform::LineReader& lines);

// Line 3 of an advert file's bytes, the poster's alias as stored (a file too short to
// hold it names no poster: empty). What a delete judges ownership by.
std::string PosterOf(std::string_view bytes);

}  // namespace hgp::adverts
