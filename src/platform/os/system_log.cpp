#include "platform/os/system_log.hpp"

#include <syslog.h>

#include <string>

namespace hgp::platform {

LinuxSystemLog::LinuxSystemLog(const char* ident) {
  // Opened on the first message, not now: most calls never log anything.
  openlog(ident, LOG_PID, LOG_USER);
}

LinuxSystemLog::~LinuxSystemLog() {
  closelog();
}

void LinuxSystemLog::Error(std::string_view message) {
  const std::string text(message);  // syslog wants a C string; the text may hold any byte
  syslog(LOG_ERR, "%s", text.c_str());
}

}  // namespace hgp::platform
