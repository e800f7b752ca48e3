// The market written out for the world outside the door: a plain listing for a
// bulletin, one JSON document for programs (the schema is in docs/adverts-json.md), and
// one self-contained web page. What callers stored is text in each of them and never
// anything else: control bytes are shown as blanks, as the door shows them to callers,
// and the JSON and the page escape whatever their syntax gives a meaning.
#pragma once

#include <ostream>

#include "platform/pc/wall_clock.hpp"
#include "tools/advert_catalogue.hpp"

namespace hgp::tools {

// In the door's own character set (CP437) and with its line endings (CR LF), as a
// board's bulletins are.
void WriteTextListing(const Catalogue& catalogue, const platform::DateAndTime& when,
                      std::ostream& out);
// UTF-8.
void WriteJsonListing(const Catalogue& catalogue, const platform::DateAndTime& when,
                      std::ostream& out);
// UTF-8 HTML in the door's colours, with no script and nothing fetched from outside.
void WriteHtmlListing(const Catalogue& catalogue, const platform::DateAndTime& when,
                      std::ostream& out);

}  // namespace hgp::tools
