// The web page: one file with its own style sheet, no script and nothing fetched from
// outside (its Content-Security-Policy says so to the browser too), each advert drawn in
// the colours the browse gives it. Every text a caller stored is escaped, so no advert
// can become markup.
#include <cstdio>

#include "call/version.hpp"
#include "tools/advert_listings.hpp"
#include "tools/listing_text.hpp"

namespace hgp::tools {

namespace {

// Stored text as the text of an element or an attribute's value.
std::string Escaped(std::string_view stored) {
  // Built in a single pass over the input, so the ampersands that the escapes bring in are not
  // escaped again.
  std::string escaped;
  // Going byte by byte is sound on UTF-8: the five characters escaped are ASCII, and no byte of a
  // longer sequence falls in that range, so other characters pass through whole.
  for (const char c : ShownTextAsUtf8(stored)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      // Both kinds of quote are escaped, so the result fits an attribute's value whichever quote
      // encloses it.
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Pads to two digits and never cuts: 7 becomes 07, 12 stays 12 and 123 stays 123.
std::string TwoDigits(int number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

// The PC colours the browse and the area list use: 1 blue, 2 green, 7 grey, 10 light
// green, 14 yellow, 15 white.
constexpr std::string_view kStyle = R"(
body { background: #000; color: #aaa; font-family: "DejaVu Sans Mono", "Consolas", monospace;
  margin: 1em auto; max-width: 82ch; padding: 0 1ch; }
h1 { color: #fff; font-size: 1.3em; }
h2 { font-size: 1.1em; margin: 2em 0 0.5em; }
.number { color: #ff5; }
.area-name { color: #0a0; }
nav ol { list-style: none; padding: 0; }
nav a { text-decoration: none; }
nav a:hover .area-name { text-decoration: underline; }
.count { color: #aaa; }
.advert { margin: 1.2em 0; }
.bar { background: #aaa; color: #00a; padding: 0 1ch; }
dl { display: grid; grid-template-columns: 16ch 1fr; margin: 0.3em 0; }
dt { color: #5f5; }
dd { margin: 0; }
dd, .description { white-space: pre-wrap; overflow-wrap: anywhere; }
.information { background: #00a; color: #fff; padding: 0 1ch; }
.description { margin: 0.3em 0 0; font: inherit; }
.empty, .generated { color: #0aa; }
)";

// The id joins area and advert number, so that advert 3 of area 1 (advert-1-3) and advert 3 of
// area 2 (advert-2-3) stay distinct on the one page.
void WriteAdvert(int area, const ListedAdvert& listed, std::ostream& out) {
  const adverts::AdvertRecord& advert = listed.advert;
  const std::optional<CalendarDay> posted = ReadDoorDate(advert.date_posted);
  out << "<article class=\"advert\" id=\"advert-" << area << "-" << listed.number << "\">\n"
      << "<div class=\"bar\">#" << listed.number << "</div>\n<dl>\n"
      << "<dt>Date Posted...:</dt><dd>";
  // A date that cannot be read is still shown as the caller's text, but without the time element,
  // whose datetime attribute needs a real date.
  if (posted) {
    out << "<time datetime=\"" << IsoDate(*posted) << "\">" << Escaped(advert.date_posted)
        << "</time>";
  } else {
    out << Escaped(advert.date_posted);
  }
  out << "</dd>\n"
      << "<dt>Users Alias...:</dt><dd>" << Escaped(advert.poster_alias) << "</dd>\n"
      << "<dt>Name Of Item..:</dt><dd>" << Escaped(advert.item_name) << "</dd>\n"
      << "<dt>Price Of Item.:</dt><dd>" << Escaped(advert.price) << "</dd>\n"
      << "</dl>\n<div class=\"information\">Advert Information:</div>\n"
      << "<pre class=\"description\">";
  // A flag and not the index decides about the line break, because empty lines are left out. The
  // lines "", "Oars", "", "Paint" give Oars and Paint with one break between them and none before
  // or after.
  bool first = true;
  for (const std::string& line : advert.description) {
    if (line.empty()) continue;
    out << (first ? "" : "\n") << Escaped(line);
    first = false;
  }
  out << "</pre>\n</article>\n";
}

}  // namespace

// Goes through the catalogue twice in the same order, first for the index at the top, then for the
// sections with their adverts. Texts from the area list and the adverts pass through Escaped on
// their way out; numbers and the fixed markup are written as they are.
void WriteHtmlListing(const Catalogue& catalogue, const platform::DateAndTime& when,
                      std::ostream& out) {
  // The text takes 16 characters, as in 2024-05-17 14:00, plus the closing zero. snprintf is given
  // the buffer's size, so odd values would be cut short and not run past its end.
  char generated[32];
  std::snprintf(generated, sizeof generated, "%04d-%02d-%02d %02d:%02d", when.year, when.month,
                when.day, when.hour, when.minute);
  // The charset named here must match what Escaped returns, which is UTF-8. The policy refuses
  // every load by default, so the exception for inline styles is needed: without it the browser
  // would ignore the style element and the page would lose its colours.
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" "
         "content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta name=\"generator\" content=\"haggleport " << call::kVersionText << "\">\n"
      << "<title>Classified adverts</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
      << "<h1>Classified adverts</h1>\n"
      << "<p class=\"generated\">As of " << generated << "</p>\n<nav>\n<ol>\n";
  for (const CatalogueArea& area : catalogue.areas) {
    // The link and the section's id below are built from the same unpadded number and must change
    // together: area 7 is shown as 07, but its target is area-7.
    out << "<li><a href=\"#area-" << area.number << "\"><span class=\"number\">"
        << TwoDigits(area.number) << ".</span> <span class=\"area-name\">" << Escaped(area.name)
        << "</span></a> <span class=\"count\">(" << area.adverts.size() << ")</span></li>\n";
  }
  out << "</ol>\n</nav>\n";
  for (const CatalogueArea& area : catalogue.areas) {
    out << "<section class=\"area\" id=\"area-" << area.number << "\">\n"
        << "<h2><span class=\"number\">" << TwoDigits(area.number)
        << ".</span> <span class=\"area-name\">" << Escaped(area.name) << "</span></h2>\n";
    // An area without adverts keeps its section and says so, which also gives its link in the
    // index somewhere to lead.
    if (area.adverts.empty()) out << "<p class=\"empty\">No adverts in this area.</p>\n";
    for (const ListedAdvert& listed : area.adverts) WriteAdvert(area.number, listed, out);
    out << "</section>\n";
  }
  out << "</body>\n</html>\n";
}

}  // namespace hgp::tools
