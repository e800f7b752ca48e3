// Signals a door must survive: the BBS or the terminal hanging up (SIGHUP), being told
// to stop (SIGTERM, SIGINT, SIGQUIT), a broken pipe (SIGPIPE), signals it has no use
// for, and a crash, after which the terminals the door put in raw mode must still be
// given back as they were.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <string_view>

namespace hgp::platform {

enum class DoorSignal { kNone, kHangUp, kTerminate };

// Installs the handlers: SIGHUP, and SIGTERM, SIGINT, SIGQUIT and SIGXCPU as requests
// to stop, are noted (and wake the door's wait through SignalWaitDescriptor); SIGPIPE
// is ignored, so a broken line shows as EPIPE instead of killing the door, and so is
// every other signal that would end the program and that the door does not use
// (SIGUSR1, SIGUSR2, SIGALRM, the profiling timers, SIGIO, SIGPWR, SIGXFSZ, the
// real-time signals); SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS
// send the output still gathered for the caller, restore the registered terminals,
// then end the program as they would have.
void InstallSignalHandlers();
// For a child about to run another program: every signal back to its default action,
// none blocked (an ignored signal would stay ignored across exec). Safe after fork.
void ResetSignalsForProgram();

// The signal noted since the last TakePendingSignal, without clearing it.
DoorSignal PendingSignal();
// The noted signal, cleared.
DoorSignal TakePendingSignal();
// Readable while a signal is pending, so a door blocked in poll() wakes at once.
int SignalWaitDescriptor();

// Remembers a terminal's settings to put back, and text to write to it first (for
// instance the codes that reset colours and show the cursor), should the program die
// without unwinding. A descriptor registers once; later calls replace its entry.
void RegisterTerminalRestore(int descriptor, const termios& settings, std::string_view reset_text);
void UnregisterTerminalRestore(int descriptor);
// Puts every registered terminal back. Safe inside a signal handler.
void RestoreRegisteredTerminals();

// How a crash reaches the caller's line: the descriptor the line writes to, whether it
// is a socket (sent to without waiting and without SIGPIPE) or a pipe or terminal
// (written to, never waiting), and whether every 255 goes doubled (a telnet connection).
struct CrashRoute {
  enum class Write { kNone, kFile, kSocket };
  Write write = Write::kNone;
  int descriptor = -1;
  bool double_iac = false;
};
// Output the door has gathered for its caller and not yet given to the line: a crash
// sends it, before it gives the terminals back, so the caller sees all that was printed.
// `sendable` says how many bytes at `bytes` may go (0 while the line still holds earlier
// ones, which must come first); it and the bytes stay valid until the next Unregister.
// One registration at a time, made by this process: a forked child sends nothing.
void RegisterCrashOutput(const CrashRoute& route, const char* bytes,
                         const std::atomic<size_t>* sendable);
void UnregisterCrashOutput();
// Sends what is registered, once. Safe inside a signal handler.
void SendCrashOutput();

// Remembers a file (a listening socket) that this process must remove on its way out
// however it goes: exit() and the crash signals remove it, as the owner's destructor
// does on the ordinary ways. A child of the process leaves it alone. Paths longer than
// a unix socket's are not remembered.
void RemoveOnExit(std::string_view path);
void ForgetRemoveOnExit(std::string_view path);
// Removes every remembered file. Safe inside a signal handler.
void RemoveRegisteredFiles();

}  // namespace hgp::platform
