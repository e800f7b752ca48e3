#include "monitor/monitor_protocol.hpp"

#include <charconv>
#include <vector>

namespace hgp::monitor {

namespace {

constexpr std::string_view kList = "list", kAttach = "attach", kShell = "shell";
constexpr std::string_view kOk = "ok", kRefused = "refused";
constexpr uint8_t kWholeScreenFlag = 1;
// A run of changed cells goes on over a gap this wide rather than start a new run: a
// run's head costs three bytes, a cell two.
constexpr int kLongestGapInRun = 1;

// The words of a line, split at blanks; the rest of the line after `keep` words whole.
std::vector<std::string_view> Words(std::string_view line, size_t keep) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    if (words.size() == keep) {
      words.push_back(line);
      break;
    }
    const size_t blank = line.find(' ');
    words.push_back(line.substr(0, blank));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

std::optional<int> Version(std::string_view text) {
  int version = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
  if (error != std::errc() || end != text.data() + text.size() || version < 1) return {};
  return version;
}

bool KnownType(uint8_t type) {
  switch (static_cast<MessageType>(type)) {
    case MessageType::kInfo:
    case MessageType::kFrame:
    case MessageType::kRole:
    case MessageType::kShellStart:
    case MessageType::kShellStop:
    case MessageType::kBye:
    case MessageType::kKeys:
    case MessageType::kShellEnded:
      return true;
  }
  return false;
}

void PutNumber(std::string& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(bits >> shift));
}

void PutText(std::string& out, std::string_view text) {
  if (text.size() > 0xFFFF) text = text.substr(0, 0xFFFF);
  out.push_back(static_cast<char>(text.size() & 0xFF));
  out.push_back(static_cast<char>(text.size() >> 8));
  out.append(text);
}

// Takes values off the front of a payload; once anything is missing, every take fails.
class PayloadReader {
 public:
  explicit PayloadReader(std::string_view payload) : rest_(payload) {}
  bool Byte(uint8_t& value) {
    if (rest_.empty()) return false;
    value = static_cast<uint8_t>(rest_[0]);
    rest_.remove_prefix(1);
    return true;
  }
  bool Number(int32_t& value) {
    if (rest_.size() < 4) return false;
    uint32_t bits = 0;
    for (int index = 3; index >= 0; --index) bits = bits << 8 | static_cast<uint8_t>(rest_[index]);
    value = static_cast<int32_t>(bits);
    rest_.remove_prefix(4);
    return true;
  }
  bool Text(std::string& value) {
    uint8_t low = 0, high = 0;
    if (!Byte(low) || !Byte(high)) return false;
    const size_t length = low | static_cast<size_t>(high) << 8;
    if (rest_.size() < length) return false;
    value = std::string(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return true;
  }
  bool done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Appends the run of `count` cells of `screen` from (row, column), copying them into `copy`.
void PutRun(std::string& out, platform::LocalScreen& copy, const platform::LocalScreen& screen,
            int row, int column, int count) {
  out.push_back(static_cast<char>(row));
  out.push_back(static_cast<char>(column));
  out.push_back(static_cast<char>(count));
  for (int at = column; at < column + count; ++at) {
    const platform::Cell cell = screen.At(row, at);
    out.push_back(static_cast<char>(cell.character));
    out.push_back(static_cast<char>(cell.attribute));
    copy.Put(row, at, cell.character, cell.attribute);
  }
}

}  // namespace

std::string GreetingLine(const MonitorGreeting& greeting) {
  std::string line(kGreetingWord);
  line += ' ';
  line += std::to_string(greeting.version);
  line += ' ';
  line += greeting.purpose == Purpose::kList ? kList : kAttach;
  if (greeting.can_run_shell) {
    line += ' ';
    line += kShell;
  }
  return line + '\n';
}

std::string GreetingLine(const DoorGreeting& greeting) {
  std::string line(kGreetingWord);
  line += ' ';
  line += std::to_string(greeting.version);
  line += ' ';
  if (greeting.accepted) return line + std::string(kOk) + '\n';
  line += kRefused;
  line += ' ';
  for (char c : greeting.refusal) line += c == '\n' || c == '\r' ? ' ' : c;
  if (line.size() > kLongestGreeting - 1) line.resize(kLongestGreeting - 1);
  return line + '\n';
}

std::optional<MonitorGreeting> ParseMonitorGreeting(std::string_view line) {
  const std::vector<std::string_view> words = Words(line, 16);
  if (words.size() < 3 || words[0] != kGreetingWord) return {};
  MonitorGreeting greeting;
  const std::optional<int> version = Version(words[1]);
  if (!version) return {};
  greeting.version = *version;
  if (words[2] == kList) {
    greeting.purpose = Purpose::kList;
  } else if (words[2] == kAttach) {
    greeting.purpose = Purpose::kAttach;
  } else if (greeting.version == kProtocolVersion) {
    return {};
  }
  // Words a later version adds are no business of this one.
  for (size_t index = 3; index < words.size(); ++index) {
    if (words[index] == kShell) greeting.can_run_shell = true;
  }
  return greeting;
}

std::optional<DoorGreeting> ParseDoorGreeting(std::string_view line) {
  const std::vector<std::string_view> words = Words(line, 3);
  if (words.size() < 3 || words[0] != kGreetingWord) return {};
  const std::optional<int> version = Version(words[1]);
  if (!version) return {};
  DoorGreeting greeting;
  greeting.version = *version;
  if (words[2] == kOk) return greeting;
  if (words[2] != kRefused) return {};
  greeting.accepted = false;
  if (words.size() > 3) greeting.refusal = std::string(words[3]);
  return greeting;
}

std::string VersionRefusal(int monitor_version) {
  return "this call speaks monitor protocol " + std::to_string(kProtocolVersion) +
         " and the monitor " + std::to_string(monitor_version) +
         ": watch it with the haggleport that runs it";
}

std::string EncodeMessage(MessageType type, std::string_view payload) {
  if (payload.size() > kLongestPayload) payload = payload.substr(0, kLongestPayload);
  std::string out;
  out.reserve(kHeaderBytes + payload.size());
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(payload.size() & 0xFF));
  out.push_back(static_cast<char>(payload.size() >> 8));
  out.append(payload);
  return out;
}

std::optional<std::string> MessageReader::TakeLine() {
  if (broken_) return {};
  const size_t end = buffer_.find('\n');
  if (end == std::string::npos) {
    if (buffer_.size() >= kLongestGreeting) broken_ = true;
    return {};
  }
  if (end >= kLongestGreeting) {
    broken_ = true;
    return {};
  }
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  return line;
}

std::optional<Message> MessageReader::TakeMessage() {
  if (broken_ || buffer_.size() < kHeaderBytes) return {};
  const auto type = static_cast<uint8_t>(buffer_[0]);
  const size_t length =
      static_cast<uint8_t>(buffer_[1]) | static_cast<size_t>(static_cast<uint8_t>(buffer_[2])) << 8;
  if (!KnownType(type) || length > kLongestPayload) {
    broken_ = true;
    return {};
  }
  if (buffer_.size() < kHeaderBytes + length) return {};
  Message message{static_cast<MessageType>(type), buffer_.substr(kHeaderBytes, length)};
  buffer_.erase(0, kHeaderBytes + length);
  return message;
}

std::string EncodeCallInfo(const CallInfo& info) {
  std::string out;
  PutNumber(out, info.pid);
  PutNumber(out, info.seconds_left);
  PutNumber(out, info.seconds_running);
  PutText(out, info.node_directory);
  PutText(out, info.caller_name);
  return out;
}

std::optional<CallInfo> DecodeCallInfo(std::string_view payload) {
  PayloadReader reader(payload);
  CallInfo info;
  if (!reader.Number(info.pid) || !reader.Number(info.seconds_left) ||
      !reader.Number(info.seconds_running) || !reader.Text(info.node_directory) ||
      !reader.Text(info.caller_name)) {
    return {};
  }
  return info;
}

std::string EncodeRole(const Role& role) {
  std::string out;
  out.push_back(role.you_type ? 1 : 0);
  for (int number : {role.your_number, role.typist_number, role.attached}) {
    out.push_back(static_cast<char>(number < 0 ? 0 : (number > 255 ? 255 : number)));
  }
  return out;
}

std::optional<Role> DecodeRole(std::string_view payload) {
  PayloadReader reader(payload);
  uint8_t you_type = 0, yours = 0, typist = 0, attached = 0;
  if (!reader.Byte(you_type) || !reader.Byte(yours) || !reader.Byte(typist) ||
      !reader.Byte(attached)) {
    return {};
  }
  return Role{you_type != 0, yours, typist, attached};
}

std::string EncodeFrame(platform::LocalScreen& copy, const platform::LocalScreen& screen,
                        FrameKind kind) {
  const bool whole = kind == FrameKind::kWholeScreen;
  std::string runs;
  for (int row = 1; row <= platform::LocalScreen::kRows; ++row) {
    if (whole) {
      PutRun(runs, copy, screen, row, 1, platform::LocalScreen::kColumns);
      continue;
    }
    int column = 1;
    while (column <= platform::LocalScreen::kColumns) {
      if (screen.At(row, column) == copy.At(row, column)) {
        ++column;
        continue;
      }
      // The run ends at the last changed cell before a gap wider than kLongestGapInRun.
      int last = column;
      for (int at = column + 1;
           at <= platform::LocalScreen::kColumns && at - last <= kLongestGapInRun + 1; ++at) {
        if (screen.At(row, at) != copy.At(row, at)) last = at;
      }
      PutRun(runs, copy, screen, row, column, last - column + 1);
      column = last + 1;
    }
  }
  const bool cursor_moved =
      copy.cursor_row() != screen.cursor_row() || copy.cursor_column() != screen.cursor_column();
  if (runs.empty() && !cursor_moved && !whole) return {};
  copy.SetCursor(screen.cursor_row(), screen.cursor_column());
  std::string out;
  out.push_back(static_cast<char>(whole ? kWholeScreenFlag : 0));
  out.push_back(static_cast<char>(screen.cursor_row()));
  out.push_back(static_cast<char>(screen.cursor_column()));
  return out + runs;
}

bool ApplyFrame(std::string_view payload, platform::LocalScreen& screen) {
  PayloadReader reader(payload);
  uint8_t flags = 0, cursor_row = 0, cursor_column = 0;
  if (!reader.Byte(flags) || !reader.Byte(cursor_row) || !reader.Byte(cursor_column)) return false;
  while (!reader.done()) {
    uint8_t row = 0, column = 0, count = 0;
    if (!reader.Byte(row) || !reader.Byte(column) || !reader.Byte(count)) return false;
    if (row < 1 || row > platform::LocalScreen::kRows || column < 1 || count < 1 ||
        column + count - 1 > platform::LocalScreen::kColumns) {
      return false;
    }
    for (int at = column; at < column + count; ++at) {
      uint8_t character = 0, attribute = 0;
      if (!reader.Byte(character) || !reader.Byte(attribute)) return false;
      screen.Put(row, at, character, attribute);
    }
  }
  // The cursor as the door's screen has it: the console draws it clamped, as here.
  screen.SetCursor(cursor_row, cursor_column);
  return true;
}

}  // namespace hgp::monitor
