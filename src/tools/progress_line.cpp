/*
 * Draws one line over itself with carriage returns, its timing taken from the clock it is given.
 * Update passes its time tests before it asks for the text; drawn_width_ remembers what Finish
 * must blank, and zero means that nothing is on the screen.
 */
#include "tools/progress_line.hpp"

namespace hgp::tools {

namespace {
constexpr std::chrono::seconds kQuietStart{1};
constexpr std::chrono::milliseconds kRedrawEvery{250};
}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool shown, Clock clock)
    : out_(out), shown_(shown), clock_(std::move(clock)), started_(clock_()) {}

void ProgressLine::Update(const std::function<std::string()>& describe) {
  if (!shown_) return;
  const auto now = clock_();
  if (now - started_ < kQuietStart) return;
  // The first drawing has no earlier one to wait for.
  if (drawn_width_ > 0 && now - last_drawn_ < kRedrawEvery) return;
  last_drawn_ = now;
  const std::string text = describe() + "...";
  // Back to the start of the line; blanks over what a longer line left.
  out_ << '\r' << text;
  // The text is written again so the cursor rests at its end, not after the blanks.
  if (text.size() < drawn_width_)
    out_ << std::string(drawn_width_ - text.size(), ' ') << '\r' << text;
  out_ << std::flush;
  drawn_width_ = text.size();
}

void ProgressLine::Finish() {
  if (drawn_width_ == 0) return;
  out_ << '\r' << std::string(drawn_width_, ' ') << '\r' << std::flush;
  drawn_width_ = 0;
}

std::string Counted(uint64_t count) {
  const std::string digits = std::to_string(count);
  std::string counted;
  for (size_t at = 0; at < digits.size(); ++at) {
    // In 1204 three digits remain at index 1, so the comma goes there.
    if (at > 0 && (digits.size() - at) % 3 == 0) counted += ',';
    counted += digits[at];
  }
  return counted;
}

}  // namespace hgp::tools
