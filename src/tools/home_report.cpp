/*
 * Turns a filled HomeReport into text for the sysop without changing it. The closing verdict rests
 * on the findings alone: removals add a clause to it, and notes leave it as it is.
 */
#include "tools/home_report.hpp"

#include "tools/progress_line.hpp"

namespace hgp::tools {

namespace {

// Any count but 1 takes `many`, so zero reads as "0 areas".
std::string Plural(uint64_t count, const std::string& one, const std::string& many) {
  return Counted(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void PrintHomeReport(const HomeReport& report, const std::string& home, std::ostream& out) {
  for (const HomeLine& line : report.findings) out << line.file << ": " << line.what << '\n';
  for (const HomeLine& line : report.removed)
    out << "removed " << line.file << " (" << line.what << ")\n";
  for (const HomeLine& line : report.notes) out << line.file << ": " << line.what << " (a note)\n";

  size_t adverts = 0;
  std::string per_area;
  // The advert total is the sum over these areas, so adverts in areas beyond the list are in it as
  // well. With 3 in area 1 and 2 in area 4, `per_area` becomes "area 1: 3, area 4: 2" and the
  // total is 5; the map keeps the areas in rising order.
  for (const auto& [area, count] : report.adverts_per_area) {
    adverts += count;
    per_area += (per_area.empty() ? "" : ", ") + std::string("area ") + std::to_string(area) +
                ": " + Counted(count);
  }
  out << "Counted: " << Plural(report.areas, "area", "areas") << "; "
      << Plural(adverts, "advert", "adverts") << (per_area.empty() ? "" : " (" + per_area + ")")
      << "; " << Plural(report.messages, "message", "messages") << " in "
      << Plural(report.mailboxes, "mailbox", "mailboxes") << "; "
      << Plural(report.callers, "caller", "callers") << " of " << Counted(report.caller_cap) << "; "
      << Plural(report.bytes, "byte", "bytes") << ".\n";
  if (report.findings.empty()) {
    out << home << ": sound, nothing to mend"
        << (report.removed.empty() ? "" : " once the garbage above was removed") << ".\n";
  } else {
    out << home << ": " << Plural(report.findings.size(), "finding", "findings")
        << " above, for you to decide; nothing was changed"
        << (report.removed.empty() ? "" : " but the garbage removed") << ".\n";
  }
}

}  // namespace hgp::tools
