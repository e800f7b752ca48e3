// The caller registry read for one caller's name as its pieces come off the disk: a
// registry of thousands of callers is never held whole, and no text is made for a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hgp::startup {

// Reads the registry's lines in pairs, a name and then its number, until the pair of
// the caller's name. Lines end as LineReader ends them with CR LF or LF: at CR LF or
// LF, the last line also without an ending, ^Z marks at the very end of the file left out.
class RegistryScan {
 public:
  explicit RegistryScan(std::string caller_name) : name_(std::move(caller_name)) {}

  // The next piece of the file.
  void Feed(std::string_view piece);
  // After the last piece. Fails with 62, as reading the pairs line by line does, when the
  // caller was not found and the lines end in a name without its number line; the
  // failure names `source`, the registry's path.
  void Finish(std::string_view source);

  // The number line of the caller's pair, trimmed of blanks: nothing when not found.
  const std::optional<std::string>& number() const { return number_; }
  // The number line of the last pair read, trimmed (empty when there is none): the
  // whole registry's last pair when the caller was not found.
  const std::string& last_number() const { return last_number_; }
  // The bytes fed, and whether they end with a line's ending (or there are none): a
  // pair added after a last line without one needs one first.
  uint64_t size() const { return size_; }
  bool ends_its_line() const { return size_ == 0 || last_byte_ == '\n'; }

 private:
  void Line(std::string_view line);
  // Copies the last number line seen, trimmed, out of the bytes that hold it.
  void KeepLastNumber();

  std::string name_;
  std::string partial_;  // the start of a line that goes on in the next piece
  uint64_t lines_ = 0;
  bool name_matched_ = false;  // the last line read was the caller's name
  std::optional<std::string> number_;
  std::string_view last_number_line_;  // not yet copied into last_number_
  std::string last_number_;
  uint64_t size_ = 0;
  char last_byte_ = 0;
};

}  // namespace hgp::startup
