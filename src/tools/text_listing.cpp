// The plain listing, for a bulletin: each area under a heading, each advert as the
// browse shows its fields.
#include "tools/advert_listings.hpp"
#include "tools/listing_text.hpp"

namespace hgp::tools {

namespace {

// Ends lines with CR LF itself, so the stream must not translate line ends as well.
void Line(std::ostream& out, std::string_view text) {
  out << text << "\r\n";
}

// Zero takes the plural: "0 adverts", "1 advert", "2 adverts".
std::string Plural(size_t count, std::string_view one) {
  return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
}

}  // namespace

// Stored text passes through ShownText but stays in the door's character set; unlike the JSON
// listing, nothing is turned into UTF-8.
void WriteTextListing(const Catalogue& catalogue, const platform::DateAndTime& when,
                      std::ostream& out) {
  Line(out, "Classified adverts, " + platform::DateText(when) + " " +
                platform::TimeText(when).substr(0, 5));
  for (const CatalogueArea& area : catalogue.areas) {
    Line(out, "");
    const std::string heading = std::string(area.number < 10 ? "0" : "") +
                                std::to_string(area.number) + ". " + ShownText(area.name) + " (" +
                                Plural(area.adverts.size(), "advert") + ")";
    Line(out, heading);
    // The rule is as long as the heading, but at most 79 characters, so it does not fill an
    // 80-column line and wrap.
    Line(out, std::string(std::min<size_t>(heading.size(), 79), '='));
    if (area.adverts.empty()) Line(out, "No adverts in this area.");
    for (const ListedAdvert& listed : area.adverts) {
      const adverts::AdvertRecord& advert = listed.advert;
      Line(out, "");
      Line(out, "#" + std::to_string(listed.number));
      Line(out, "Date Posted...: " + ShownText(advert.date_posted));
      Line(out, "Users Alias...: " + ShownText(advert.poster_alias));
      Line(out, "Name Of Item..: " + ShownText(advert.item_name));
      Line(out, "Price Of Item.: " + ShownText(advert.price));
      for (const std::string& line : advert.description) {
        // Blank description lines are dropped wherever they stand, so a gap between two paragraphs
        // closes up.
        if (!line.empty()) Line(out, "  " + ShownText(line));
      }
    }
  }
}

}  // namespace hgp::tools
