// The names of the caller's lines: every form read, bad forms refused, and each name
// written back as it was given.
#include <gtest/gtest.h>

#include "serial/line_driver.hpp"

namespace hgp::serial {
namespace {

using Kind = LineSpec::Kind;

// One name and the fields it must parse into. A field its kind doesn't use holds the value
// expected when unset: -1 for handle, 0 for port, empty text for host and device.
struct GoodCase {
  const char* text;
  Kind kind;
  int handle;
  // An IPv6 host is expected without its brackets: "tcp:[::1]:23" gives "::1", and the brackets
  // return in described.
  const char* host;
  int port;
  const char* device;
  // Differs from text where the number had leading zeros: "socket:007" is read as 7 and comes back
  // as "socket:7".
  const char* described;  // how the name is written back
};

const GoodCase kGood[] = {
    {"none", Kind::kNone, -1, "", 0, "", "none"},
    {"stdio", Kind::kStdio, -1, "", 0, "", "stdio"},
    {"socket:0", Kind::kSocket, 0, "", 0, "", "socket:0"},
    {"socket:5", Kind::kSocket, 5, "", 0, "", "socket:5"},
    {"telnet:12", Kind::kTelnet, 12, "", 0, "", "telnet:12"},
    {"socket:007", Kind::kSocket, 7, "", 0, "", "socket:7"},
    {"tcp:localhost:2323", Kind::kTcp, -1, "localhost", 2323, "", "tcp:localhost:2323"},
    {"tcp:10.0.0.1:1", Kind::kTcp, -1, "10.0.0.1", 1, "", "tcp:10.0.0.1:1"},
    {"tcp:bbs:65535", Kind::kTcp, -1, "bbs", 65535, "", "tcp:bbs:65535"},
    {"tcp:[::1]:23", Kind::kTcp, -1, "::1", 23, "", "tcp:[::1]:23"},
    {"serial:/dev/ttyS0", Kind::kSerial, -1, "", 0, "/dev/ttyS0", "serial:/dev/ttyS0"},
    {"serial:/dev/serial/by-id/usb:1", Kind::kSerial, -1, "", 0, "/dev/serial/by-id/usb:1",
     "serial:/dev/serial/by-id/usb:1"},
};

TEST(LineSpec, ReadsEveryFormAndWritesItBack) {
  for (const GoodCase& row : kGood) {
    SCOPED_TRACE(row.text);
    std::optional<LineSpec> spec = ParseLineSpec(row.text);
    // Stops the test at the first name refused, since the checks below dereference spec.
    ASSERT_TRUE(spec.has_value());
    EXPECT_EQ(spec->kind, row.kind);
    EXPECT_EQ(spec->handle, row.handle);
    EXPECT_EQ(spec->host, row.host);
    EXPECT_EQ(spec->port, row.port);
    EXPECT_EQ(spec->device, row.device);
    EXPECT_EQ(DescribeLineSpec(*spec), row.described);
  }
}

TEST(LineSpec, RefusesWhatNamesNoLine) {
  // Near misses of the good forms: ports 0 and 70000 lie just outside the accepted 1 to 65535,
  // "STDIO" differs only in case, and 99999999999 overflows a 32-bit int.
  const char* bad[] = {
      "",
      "bogus",
      "socket:",
      "socket:x",
      "socket:-1",
      "socket:3x",
      "socket: 3",
      "socket:99999999999",
      "telnet:",
      "tcp:host",
      "tcp:",
      "tcp::23",
      "tcp:h:",
      "tcp:h:0",
      "tcp:h:70000",
      "tcp:h:2x",
      "tcp:[::1]23",
      "tcp:[::1",
      "serial:",
      "STDIO",
      "stdio:",
      "none:",
      "com1",
      "tcp:a[b]:23",
      "tcp:[a]b]:23",
      "tcp:--line=tcp:[::1]:23",
  };
  // The quotes keep the empty name visible in a failure message.
  for (const char* text : bad) EXPECT_FALSE(ParseLineSpec(text).has_value()) << '"' << text << '"';
}

}  // namespace
}  // namespace hgp::serial
