/*
 * Turns three small text formats into data for scripted calls: a script of steps, a list of quoted
 * texts and a tab-separated list of callers. Each parser takes the whole source, splits it with
 * the same line splitter and handles one line at a time, so no state outlives a call. The script
 * and text parsers share the quoting and escape rules, and throw a runtime_error with the line
 * number at the first bad line. Placeholders such as {name} pass through script parsing as plain
 * text and are filled in per caller by a separate function.
 */
#include "call_script.hpp"

#include <stdexcept>
#include <string_view>

namespace hgp::testing {

namespace {

// Being noreturn matters to the callers: they go on after a check as if it had passed, with no
// return or break behind the call.
[[noreturn]] void Fault(int line, const std::string& what) {
  throw std::runtime_error("call script line " + std::to_string(line) + ": " + what);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quoted text at the start of `rest`, its escapes undone; `rest` is left after the
// closing quote.
std::string TakeQuoted(std::string_view& rest, int line, bool empty_allowed = false) {
  // A lone quote is refused here too, since even an empty text needs two characters.
  if (rest.size() < 2 || rest.front() != '"') Fault(line, "the text must be quoted");
  std::string text;
  // Index of the next unread character, starting past the opening quote. Every read is preceded by
  // a bounds check, because the closing quote may be missing.
  size_t at = 1;
  for (;;) {
    if (at >= rest.size()) Fault(line, "the text has no closing quote");
    const char c = rest[at++];
    if (c == '"') break;
    if (c != '\\') {
      text += c;
      continue;
    }
    if (at >= rest.size()) Fault(line, "an escape at the end of the line");
    const char escaped = rest[at++];
    switch (escaped) {
      case 'r':
        text += '\r';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'e':
        text += '\x1b';
        break;
      case '\\':
        text += '\\';
        break;
      case '"':
        text += '"';
        break;
      case 'x': {
        // A missing digit counts as -1, the same as a bad one, so a line ending in \x4 gets the
        // same message as \xzz. For \x41 the result is 4 * 16 + 1 = 65, the letter A.
        const int high = at < rest.size() ? HexDigit(rest[at]) : -1;
        const int low = at + 1 < rest.size() ? HexDigit(rest[at + 1]) : -1;
        if (high < 0 || low < 0) Fault(line, "\\x needs two hexadecimal digits");
        text += static_cast<char>(high * 16 + low);
        at += 2;
        break;
      }
      default:
        Fault(line, std::string("unknown escape \\") + escaped);
    }
  }
  if (text.empty() && !empty_allowed) Fault(line, "an empty text");
  rest.remove_prefix(at);
  return text;
}

// A quoted argument that is the whole rest of the line.
std::string QuotedText(std::string_view argument, int line, bool empty_allowed = false) {
  std::string text = TakeQuoted(argument, line, empty_allowed);
  if (argument.find_first_not_of(" \t") != std::string_view::npos) {
    Fault(line, "something follows the closing quote");
  }
  return text;
}

// Carriage returns count as blanks here, so sources with CRLF line ends parse the same as those
// with LF. A text of blanks alone gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The word `word` at the start of `rest`, and the blanks after it, taken off.
void TakeWord(std::string_view& rest, std::string_view word, int line) {
  rest = Trimmed(rest);
  // The word must end at a blank or at the end of the text, so "sender" doesn't pass for "send",
  // and neither does send"KEY" with no blank between.
  if (rest.substr(0, word.size()) != word ||
      (rest.size() > word.size() && rest[word.size()] != ' ' && rest[word.size()] != '\t')) {
    Fault(line, "each needs: each \"PROMPT\" send \"KEY\" until \"END\" count LABEL");
  }
  rest = Trimmed(rest.substr(word.size()));
}

// The views point into `source`, so its text must outlive them. A final newline adds no empty
// line: "a\nb\n" gives two lines, while an empty line in the middle is kept so that line counts
// stay right.
std::vector<std::string_view> Lines(std::string_view source) {
  std::vector<std::string_view> lines;
  while (!source.empty()) {
    const size_t end = source.find('\n');
    lines.push_back(source.substr(0, end));
    if (end == std::string_view::npos) break;
    source.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::vector<ScriptStep> ParseCallScript(const std::string& source) {
  // The form of what follows the keyword, which picks the parsing branch below. A new step with a
  // known form needs only a row in the table.
  enum class Argument { kText, kWord, kNone, kEach };
  struct Keyword {
    std::string_view word;
    ScriptStep::Kind kind;
    Argument argument;
  };
  static constexpr Keyword kKeywords[] = {
      {"expect", ScriptStep::Kind::kExpect, Argument::kText},
      {"send", ScriptStep::Kind::kSend, Argument::kText},
      {"mark", ScriptStep::Kind::kMark, Argument::kWord},
      {"barrier", ScriptStep::Kind::kBarrier, Argument::kWord},
      {"terminate", ScriptStep::Kind::kTerminate, Argument::kNone},
      {"each", ScriptStep::Kind::kEach, Argument::kEach},
  };
  std::vector<ScriptStep> steps;
  int number = 0;
  for (std::string_view line : Lines(source)) {
    // Counted before blank lines and # comments are skipped, so that messages and step.line match
    // the line in the source.
    ++number;
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    // Only a blank ends the keyword: expect"hi" is read as one unknown word. Without a blank,
    // `space` is npos, the word is the whole line and the argument is empty.
    const size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view() : Trimmed(line.substr(space));
    const Keyword* keyword = nullptr;
    for (const Keyword& candidate : kKeywords) {
      if (candidate.word == word) keyword = &candidate;
    }
    if (keyword == nullptr) Fault(number, "unknown step \"" + std::string(word) + "\"");
    ScriptStep step;
    step.kind = keyword->kind;
    step.line = number;
    switch (keyword->argument) {
      case Argument::kText:
        step.text = QuotedText(argument, number);
        break;
      case Argument::kWord:
        // A quote is refused as well, so a quoted label is an error and doesn't become a label
        // with quotes in it.
        if (argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos) {
          Fault(number, std::string(word) + " needs one word");
        }
        step.text = argument;
        break;
      case Argument::kNone:
        if (!argument.empty()) Fault(number, std::string(word) + " takes nothing");
        break;
      case Argument::kEach: {
        // Each call takes its part off the front of `rest`, so the order of the calls is the
        // grammar. For "A" send "B" until "C" count D, what is left at the end is D.
        std::string_view rest = argument;
        step.text = TakeQuoted(rest, number);
        TakeWord(rest, "send", number);
        step.reply = TakeQuoted(rest, number);
        TakeWord(rest, "until", number);
        step.until = TakeQuoted(rest, number);
        TakeWord(rest, "count", number);
        if (rest.empty() || rest.find_first_of(" \t\"") != std::string_view::npos) {
          Fault(number, "each needs one word for its count");
        }
        step.label = rest;
        break;
      }
    }
    steps.push_back(std::move(step));
  }
  // A source of nothing but blanks and comments fails here; for an empty source the line number is
  // 0.
  if (steps.empty()) Fault(number, "the script has no steps");
  return steps;
}

std::string ForCaller(const std::string& text, const ScriptCaller& caller,
                      const ScriptFields& fields) {
  // The caller's own three values are set last, so they win over entries of the same name in
  // `fields`.
  ScriptFields all = fields;
  all["name"] = caller.name;
  all["alias"] = caller.alias;
  all["index"] = std::to_string(caller.index);
  std::string result;
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    if (text[at] == '{') {
      // The key runs to the nearest closing brace. An unknown key or an unclosed brace is no
      // error: the brace is copied and the scan moves on by one character. So in "{a{name}" the
      // key "a{name" isn't found, "{a" is copied, and then {name} is replaced.
      const size_t close = text.find('}', at);
      const auto field =
          close == std::string::npos ? all.end() : all.find(text.substr(at + 1, close - at - 1));
      if (field != all.end()) {
        // The value goes straight to the result and isn't scanned again, so braces inside a value
        // stay as they are.
        result += field->second;
        at = close + 1;
        replaced = true;
      }
    }
    if (!replaced) result += text[at++];
  }
  return result;
}

std::vector<std::string> ParseTextLines(const std::string& source) {
  std::vector<std::string> texts;
  int number = 0;
  for (std::string_view line : Lines(source)) {
    ++number;
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    // Unlike in script steps, "" is allowed here and gives an empty entry.
    texts.push_back(QuotedText(line, number, true));
  }
  return texts;
}

std::vector<ScriptCaller> ParseCallerList(const std::string& source) {
  std::vector<ScriptCaller> callers;
  for (std::string_view line : Lines(source)) {
    // Only the carriage return is taken off, not other blanks, because tabs separate the columns
    // and spaces belong to the values.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    ScriptCaller caller;
    caller.name = line.substr(0, tab);
    // Defaults for a line with a name alone: the alias repeats the name, and the index is the
    // position among the callers, from 1. An explicit index doesn't shift later ones: after a
    // first line with index 7, a second line without one gets 2.
    caller.alias = caller.name;
    caller.index = static_cast<int>(callers.size()) + 1;
    if (tab != std::string_view::npos) {
      const std::string_view rest = line.substr(tab + 1);
      const size_t second = rest.find('\t');
      caller.alias = rest.substr(0, second);
      if (second != std::string_view::npos) {
        const std::string index(rest.substr(second + 1));
        // std::stoi alone would accept "7x", " 7" or "-7", so everything but digits is refused
        // first. A fourth column is refused here too, as its tab ends up in this text.
        if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos) {
          throw std::runtime_error("caller list line " + std::to_string(callers.size() + 1) +
                                   ": the index is no number: \"" + index + "\"");
        }
        caller.index = std::stoi(index);
      }
    }
    callers.push_back(std::move(caller));
  }
  return callers;
}

}  // namespace hgp::testing
