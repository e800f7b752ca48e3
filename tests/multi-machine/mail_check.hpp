// What a mailbox must hold after callers on several machines have answered into it at
// once: each file named as the door names messages, each the whole message its writer's
// call left (its thirteen lines, byte for byte), each writer's once, and no temporary
// file of a write that never finished.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "call_script.hpp"
#include "record_files_check.hpp"

namespace hgp::testing {

struct MailExpectations : RecordExpectations {
  std::string mailbox;  // the recipient's caller number as it names files: 049
  // The lines a writer's call leaves, with {number}, {caller-number} (the writer's),
  // the caller's own {name}, {alias} and {index} and the run's fields.
  std::vector<std::string> message_template;
};

// What an entry's name in MESSAGES says, for the mailbox `mailbox` (049).
NameReading ReadMessageName(const std::string& name, const std::string& mailbox);

// `files`: every file in MESSAGES, name -> bytes. A writer is known by line 2, the alias
// as the door writes it there (callers' aliases here are written so already).
RecordReport CheckMail(const std::map<std::string, std::string>& files,
                       const MailExpectations& expected);

}  // namespace hgp::testing
