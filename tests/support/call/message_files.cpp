/*
 * Puts together the bytes of one message in memory, without writing them to a file.
 */
#include "support/call/message_files.hpp"

namespace hgp::testing {

std::string MessageFile(std::string_view sender_number, std::string_view sender,
                        std::string_view subject, std::vector<std::string> lines) {
  std::string bytes = std::string(sender_number) + "\r\n" + std::string(sender) + "\r\n" +
                      std::string(subject) + "\r\n";
  // This also cuts: of twelve lines given, the last two are dropped.
  lines.resize(10);
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace hgp::testing
