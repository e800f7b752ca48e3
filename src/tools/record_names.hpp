// Which advert or message a file's name is, the other way round from the stores'
// FileName: a name counts only when the store would give that very name (in any letter
// case) to the numbers read out of it, so the naming rules stay the stores' own.
// The stores read a name within one area or mailbox; a tool meets every name of the
// directory and must tell which area or mailbox it belongs to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "mail/mail_store.hpp"

namespace hgp::tools {

struct AdvertName {
  int area = 0;
  int number = 0;
};
// _AAA_NNN.ADD for area AAA and advert NNN: nothing for any other name (_1_5.ADD is not
// one the door ever opens).
std::optional<AdvertName> ReadAdvertName(std::string_view name);

struct MessageName {
  mail::Mailbox mailbox;
  int number = 0;
};
// 0051.MSG (caller 005, message 1), 1001-1.MSG (caller 1001): nothing for any other name.
std::optional<MessageName> ReadMessageName(std::string_view name);

// .hgp-*.tmp: a record being written by a door, or left by one that was killed.
bool IsTemporaryName(std::string_view name);

}  // namespace hgp::tools
