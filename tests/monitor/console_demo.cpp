// A small program for the real-terminal test: opens the console on its controlling
// terminal, draws a known screen, then leaves the way its argument says, so the test
// can see that the terminal comes back from each.
//   console_demo key|signal|abort|exit PIDFILE
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "monitor/linux_console.hpp"
#include "platform/os/linux_keyboard.hpp"
#include "platform/os/signals.hpp"

using namespace hgp::platform;
using hgp::monitor::ConsoleSetting;
using hgp::monitor::LinuxConsole;
using hgp::monitor::Redraw;

namespace {

void DrawKnownScreen(LocalScreen& screen) {
  screen.Clear(0x07);
  screen.WriteAt("Haggleport console", 1, 1, 0x1E);  // yellow on blue
  screen.WriteAt("\xC9\xCD\xCD\xBB \x01\x02\x03 \xB0\xB1\xB2\xDB", 2, 1, 0x4F);
  screen.WriteAt("blinking", 3, 1, 0x8C);
  screen.WriteAt("ready", 25, 76, 0x70);
  screen.SetCursor(10, 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  InstallSignalHandlers();
  std::unique_ptr<LinuxConsole> console = LinuxConsole::Open({ConsoleSetting::Kind::kTty, {}}, -1);
  LinuxKeyboard keyboard(console->descriptor());
  LocalScreen screen;
  DrawKnownScreen(screen);
  console->Present(screen, Redraw::kNow);
  if (FILE* file = std::fopen(argv[2], "w")) {
    std::fprintf(file, "%d\n", static_cast<int>(getpid()));
    std::fclose(file);
  }
  if (mode == "abort") std::abort();
  if (mode == "exit") std::exit(3);
  for (;;) {
    pollfd watched[2] = {{keyboard.WaitDescriptor(), POLLIN, 0},
                         {SignalWaitDescriptor(), POLLIN, 0}};
    poll(watched, 2, 100);
    if (PendingSignal() != DoorSignal::kNone) return 4;
    if (std::optional<LocalKey> key = keyboard.Take(); key && key->character == 'q') return 0;
  }
}
