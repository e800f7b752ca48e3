// Bounds how often the sysop's console redraws: a frame at most every interval, so a
// burst of output costs one redraw. Pure: the caller gives the time.
#pragma once

#include <cstdint>

namespace hgp::monitor {

class FramePacer {
 public:
  static constexpr int kDefaultIntervalMilliseconds = 20;

  explicit FramePacer(int interval_milliseconds = kDefaultIntervalMilliseconds)
      : interval_(interval_milliseconds) {}

  // Whether a frame may be drawn at `now` (milliseconds on any steady clock).
  bool Due(int64_t now) const { return !drawn_once_ || now - last_frame_ >= interval_; }
  void Drawn(int64_t now) {
    drawn_once_ = true;
    last_frame_ = now;
  }
  // Milliseconds from `now` until a frame may be drawn; 0 when it may be now.
  int MillisecondsUntilDue(int64_t now) const {
    if (Due(now)) return 0;
    return static_cast<int>(last_frame_ + interval_ - now);
  }

 private:
  int interval_;
  bool drawn_once_ = false;
  int64_t last_frame_ = 0;
};

}  // namespace hgp::monitor
