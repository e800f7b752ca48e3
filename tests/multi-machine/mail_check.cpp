/*
 * Judges a mailbox by filling in a RecordRules for mail and handing it to CheckRecords.
 * ReadMessageName goes along as the rule that splits a file's name into mailbox and message
 * number.
 */
#include "mail_check.hpp"

#include <regex>

namespace hgp::testing {

NameReading ReadMessageName(const std::string& name, const std::string& mailbox) {
  // Below caller 1000 the two numbers run together (0491.MSG), from 1000 on a hyphen
  // comes between (1001-1.MSG).
  static const std::regex message_name("[0-9]+(-[0-9]+)?\\.MSG");
  NameReading reading;
  if (!std::regex_match(name, message_name)) return reading;
  const std::string prefix = mailbox + (mailbox.size() > 3 ? "-" : "");
  // For mailbox 049, 0491.MSG leaves "1"; for 1001 the prefix is "1001-", so 1001-1.MSG leaves "1"
  // too. The 4 is the length of ".MSG".
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  // Five digits at most keep std::stoi below within the range of an int.
  if (!name.starts_with(prefix) || digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    reading.kind = NameReading::Kind::kOtherPart;
    return reading;
  }
  reading.kind = NameReading::Kind::kRecord;
  reading.number = std::stoi(digits);
  // 04901.MSG still counts as message 1 of mailbox 049, but with a fault.
  if (digits[0] == '0') {
    reading.fault = name + " is not the name of message " + std::to_string(reading.number);
  }
  return reading;
}

RecordReport CheckMail(const std::map<std::string, std::string>& files,
                       const MailExpectations& expected) {
  RecordRules rules;
  // Assigning through the base copies the shared expectations only; the fields that RecordRules
  // adds are set one by one below.
  static_cast<RecordExpectations&>(rules) = expected;
  rules.kind = "message";
  rules.part = "mailbox " + expected.mailbox;
  rules.wrote = "wrote";
  rules.written = "written";
  rules.read_name = [&expected](const std::string& name) {
    return ReadMessageName(name, expected.mailbox);
  };
  rules.writer_line = 1;
  rules.writer_text = [](const ScriptCaller& caller) { return caller.alias; };
  rules.record_template = expected.message_template;
  return CheckRecords(files, rules);
}

}  // namespace hgp::testing
