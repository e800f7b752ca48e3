// The system log: where the door's errors reach the sysop of a board that shows the
// door's own output to nobody (a socket door) or only to the caller (a door on a
// pseudo-terminal).
#pragma once

#include <string_view>

namespace hgp::platform {

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void Error(std::string_view message) = 0;
};

// syslog(3): the ident given, the process id, the user facility, priority "err".
class LinuxSystemLog final : public SystemLog {
 public:
  explicit LinuxSystemLog(const char* ident);  // kept, not copied: give a literal
  ~LinuxSystemLog() override;
  LinuxSystemLog(const LinuxSystemLog&) = delete;
  LinuxSystemLog& operator=(const LinuxSystemLog&) = delete;
  void Error(std::string_view message) override;
};

}  // namespace hgp::platform
