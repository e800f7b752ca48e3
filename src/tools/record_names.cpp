/*
 * Recovers the numbers in a record's file name and proves them by building the name again.
 * ReadAdvertName and ReadMessageName cut the name at its marks, read the digits, then compare the
 * store's own FileName with the name in capitals. That last step refuses wrong padding, so the
 * cutting need not.
 */
#include "tools/record_names.hpp"

#include <charconv>

#include "adverts/advert_store.hpp"
#include "platform/text/text.hpp"

namespace hgp::tools {

namespace {

// A whole number of one to five digits (numbers are signed 16-bit, so no more fit).
std::optional<int> ReadNumber(std::string_view digits) {
  // Five digits also cannot overflow an int.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Refuses digits with something after them, such as 12a. A minus sign does get through, so
  // callers test for at least 1.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         platform::SameIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace

std::optional<AdvertName> ReadAdvertName(std::string_view name) {
  if (!name.starts_with('_') || !EndsWithIgnoringCase(name, ".ADD")) return std::nullopt;
  // Drops the leading underscore and the four characters of .ADD: _001_002.ADD leaves 001_002.
  const std::string_view numbers = name.substr(1, name.size() - 5);
  const size_t between = numbers.find('_');
  if (between == std::string_view::npos) return std::nullopt;
  const std::optional<int> area = ReadNumber(numbers.substr(0, between));
  const std::optional<int> number = ReadNumber(numbers.substr(between + 1));
  if (!area || !number || *area < 1 || *number < 1) return std::nullopt;
  if (adverts::AdvertStore::FileName(adverts::AreaKey(*area), *number) !=
      platform::UpperCase(name)) {
    return std::nullopt;
  }
  return AdvertName{*area, *number};
}

std::optional<MessageName> ReadMessageName(std::string_view name) {
  if (!EndsWithIgnoringCase(name, ".MSG")) return std::nullopt;
  const std::string_view numbers = name.substr(0, name.size() - 4);
  // A hyphen parts the numbers from caller 1000 on; below it the mailbox is three digits.
  const size_t hyphen = numbers.find('-');
  // 0051 splits after three into 005 and 1; 1001-1 splits at the hyphen into 1001 and 1.
  const size_t split = hyphen == std::string_view::npos ? 3 : hyphen;
  // Keeps both substr calls within the text. 1001- passes, but its empty message number is refused
  // by ReadNumber.
  if (numbers.size() <= split) return std::nullopt;
  const std::string_view caller = numbers.substr(0, split);
  const std::string_view message =
      numbers.substr(hyphen == std::string_view::npos ? split : split + 1);
  const std::optional<mail::Mailbox> mailbox = mail::Mailbox::Of(caller);
  const std::optional<int> number = ReadNumber(message);
  if (!mailbox || !number || *number < 1) return std::nullopt;
  if (mailbox->FileName(*number) != platform::UpperCase(name)) return std::nullopt;
  return MessageName{*mailbox, *number};
}

bool IsTemporaryName(std::string_view name) {
  // Nine characters are the two fixed parts alone, so something must stand between them. Letter
  // case counts here.
  return name.starts_with(".hgp-") && name.ends_with(".tmp") && name.size() > 9;
}

}  // namespace hgp::tools
