/*
 * Replays a screen file line by line through an emulator into an in-memory screen, then renders
 * that screen as text, cells or ANSI; the attribute left at the end is passed on only to the cell
 * form.
 */
#include "startup/preview.hpp"

#include "doorkit/output/emulator.hpp"
#include "monitor/console_renderer.hpp"
#include "platform/files/files.hpp"

namespace hgp::startup {

uint8_t DrawScreenFile(std::string_view file_bytes, platform::LocalScreen& screen) {
  doorkit::LocalEmulator emulator(screen);
  // As the kit leaves things after a ClearScreen: light grey on black, cursor home.
  emulator.ResetEmulator();
  emulator.SetAvatar(true);
  for (const std::string& line : platform::ScreenFileLines(file_bytes)) {
    emulator.EmulateText(line);
    // Sent after the last line too, so the final cursor position includes that line break.
    emulator.EmulateText("\r\n");
  }
  screen.SetCursor(emulator.row(), emulator.column());
  return emulator.attribute();
}

std::string PreviewScreenFile(std::string_view file_bytes, PreviewFormat format) {
  platform::LocalScreen screen;
  const uint8_t attribute = DrawScreenFile(file_bytes, screen);
  switch (format) {
    case PreviewFormat::kText:
      return monitor::RenderScreenText(screen);
    case PreviewFormat::kCells:
      return monitor::RenderScreenCells(screen, attribute);
    case PreviewFormat::kAnsi:
      break;
  }
  // Reached for kAnsi and for a value matching no enumerator.
  return monitor::RenderScreenAnsi(screen);
}

}  // namespace hgp::startup
