// The JSON document: the areas in order, each with its adverts and every field of them,
// text in UTF-8, dates in ISO 8601. docs/adverts-json.md describes it; change both.
#include <cstdio>

#include "call/version.hpp"
#include "tools/advert_listings.hpp"
#include "tools/listing_text.hpp"

namespace hgp::tools {

namespace {

// A JSON string of stored text. <, > and & are written as escapes too, so the document
// can be put inside a web page's markup as it stands.
std::string Quoted(std::string_view stored) {
  std::string quoted = "\"";
  for (const char c : ShownTextAsUtf8(stored)) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '<':
        quoted += "\\u003c";
        break;
      case '>':
        quoted += "\\u003e";
        break;
      case '&':
        quoted += "\\u0026";
        break;
      default:
        quoted += c;  // no control byte is left in shown text
    }
  }
  return quoted + "\"";
}

std::string IsoDateAndTime(const platform::DateAndTime& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.year, when.month, when.day,
                when.hour, when.minute, when.second);
  return text;
}

void WriteAdvert(const ListedAdvert& listed, std::ostream& out) {
  const adverts::AdvertRecord& advert = listed.advert;
  const std::optional<CalendarDay> posted = ReadDoorDate(advert.date_posted);
  out << "        {\n"
      << "          \"number\": " << listed.number << ",\n"
      << "          \"file\": " << Quoted(listed.file) << ",\n"
      << "          \"posted\": " << (posted ? "\"" + IsoDate(*posted) + "\"" : "null") << ",\n"
      << "          \"posted_as_stored\": " << Quoted(advert.date_posted) << ",\n"
      << "          \"alias\": " << Quoted(advert.poster_alias) << ",\n"
      << "          \"poster_number\": " << Quoted(advert.poster_number) << ",\n"
      << "          \"item\": " << Quoted(advert.item_name) << ",\n"
      << "          \"price\": " << Quoted(advert.price) << ",\n"
      << "          \"description\": [";
  bool first = true;
  for (const std::string& line : advert.description) {
    out << (first ? "" : ", ") << Quoted(line);
    first = false;
  }
  out << "]\n        }";
}

}  // namespace

void WriteJsonListing(const Catalogue& catalogue, const platform::DateAndTime& when,
                      std::ostream& out) {
  out << "{\n"
      << "  \"generator\": \"haggleport " << call::kVersionText << "\",\n"
      << "  \"generated\": \"" << IsoDateAndTime(when) << "\",\n"
      << "  \"areas\": [";
  for (size_t a = 0; a < catalogue.areas.size(); ++a) {
    const CatalogueArea& area = catalogue.areas[a];
    out << (a == 0 ? "\n" : ",\n") << "    {\n"
        << "      \"number\": " << area.number << ",\n"
        << "      \"name\": " << Quoted(area.name) << ",\n"
        << "      \"adverts\": [";
    for (size_t i = 0; i < area.adverts.size(); ++i) {
      out << (i == 0 ? "\n" : ",\n");
      WriteAdvert(area.adverts[i], out);
    }
    out << (area.adverts.empty() ? "]\n" : "\n      ]\n") << "    }";
  }
  out << (catalogue.areas.empty() ? "]\n" : "\n  ]\n") << "}\n";
}

}  // namespace hgp::tools
