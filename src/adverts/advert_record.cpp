#include "adverts/advert_record.hpp"

#include <array>

namespace hgp::adverts {

namespace {

// A field as it is written: without the two bytes that would end its line early.
std::string RecordField(std::string_view text) {
  std::string field;
  field.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') field += c;
  }
  return field;
}

void AddLine(std::string& text, std::string_view field) {
  text += RecordField(field);
  text += "\r\n";
}

}  // namespace

std::string AdvertFileText(const AdvertRecord& record, int number) {
  std::string text;
  AddLine(text, record.date_posted);
  AddLine(text, std::to_string(number));
  AddLine(text, record.poster_alias);
  AddLine(text, record.poster_number);
  AddLine(text, record.item_name);
  AddLine(text, record.price);
  for (size_t i = 0; i < record.description.size() && i < kMostDescriptionLines; ++i) {
    // Empty as typed ends the description; a line that only held CR or LF is kept, empty,
    // so the advert still has the description it was saved with.
    if (record.description[i].empty()) break;
    AddLine(text, record.description[i]);
  }
  return text;
}

std::optional<AdvertRecord> ReadAdvertLines(platform::LineReader& lines) {
  std::array<std::string, 6> heading;
  for (std::string& line : heading) {
    if (lines.AtEnd()) return std::nullopt;
    line = lines.ReadLine();
  }
  if (lines.AtEnd()) return std::nullopt;  // no description: no advert
  AdvertRecord record{heading[0], heading[2], heading[3], heading[4], heading[5], {}};
  while (!lines.AtEnd() && record.description.size() < kMostDescriptionLines) {
    record.description.push_back(lines.ReadLine());
  }
  return record;
}

std::string PosterOf(std::string_view bytes) {
  platform::LineReader lines(std::string(bytes), platform::LineBreaks::kCrLfOrLf);
  std::string line;
  for (int read = 0; read < 3; ++read) {
    if (lines.AtEnd()) return {};
    line = lines.ReadLine();
  }
  return line;
}

}  // namespace hgp::adverts
