// The output path: one print is one send to the caller and the same bytes through the
// local emulator, then the call clock.
#include "doorkit/output/output_path.hpp"

#include <string>

namespace hgp::doorkit {

OutputPath::OutputPath(serial::SerialDriver& line, LocalEmulator& emulator,
                       platform::LocalScreen& screen)
    : line_(line), emulator_(emulator), screen_(screen) {}

void OutputPath::RunCallClock() {
  if (watch_) watch_->CallClock();
}

void OutputPath::PrintText(std::string_view text) {
  SendRemote(text);
  LocalWrite(text);
  RunCallClock();
}

void OutputPath::PrintLine(std::string_view text) {
  // One text, so one send: the line ending never travels on its own.
  std::string line(text);
  line += platform::kCrLf;
  PrintText(line);
}

void OutputPath::PrintUnclocked(std::string_view text) {
  SendRemote(text);
  LocalWrite(text);
}

void OutputPath::SendRemote(std::string_view text) {
  line_.SerialSendString(text);
  // A print has gone when the line has taken it, as a write to a port would; the
  // waiting is the kit's, so the clock and the carrier are watched meanwhile.
  if (line_.SerialUnsent() > 0 && watch_) watch_->WaitForLineOutput();
}

void OutputPath::RemoteBell() {
  SendRemote(std::string_view(&platform::kBell, 1));
}

void OutputPath::LocalWrite(std::string_view text) {
  emulator_.EmulateText(text);
  screen_.SetCursor(emulator_.row(), emulator_.column());
}

void OutputPath::EraseBack(int count) {
  for (int i = 0; i < count; ++i) PrintText(platform::kDestructiveBackspace);
}

void OutputPath::NewLines(int count) {
  for (int i = 0; i < count; ++i) PrintText(platform::kCrLf);
}

}  // namespace hgp::doorkit
