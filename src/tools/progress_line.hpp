// A line on the sysop's terminal that says how far a long run has got (a big home on a
// network share can take minutes): shown only once the run has taken a second, redrawn
// a few times a second at most, cleared at the end, and never written where standard
// error is not a terminal (a cron job's mail, a log).
#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace hgp::tools {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // `shown`: whether `out` is a terminal.
  ProgressLine(std::ostream& out, bool shown, Clock clock = std::chrono::steady_clock::now);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { Finish(); }

  // The counts so far, such as "1,204 adverts, 311 messages": `describe` is asked only
  // when the line is to be drawn.
  void Update(const std::function<std::string()>& describe);
  // Takes the line away, so what is printed next starts on a clean line.
  void Finish();

 private:
  std::ostream& out_;
  bool shown_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_drawn_{};
  size_t drawn_width_ = 0;
};

// 12,345: counts as a sysop reads them.
std::string Counted(uint64_t count);

}  // namespace hgp::tools
