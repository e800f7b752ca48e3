#include "platform/os/signals.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace hgp::platform {

namespace {

constexpr int kMaxTerminals = 4;
constexpr size_t kMaxResetText = 64;

// Fixed storage: a signal handler may read it, so nothing here allocates or locks.
struct TerminalEntry {
  std::atomic<int> descriptor{-1};
  termios settings{};
  char reset_text[kMaxResetText]{};
  size_t reset_length = 0;
};

TerminalEntry g_terminals[kMaxTerminals];

constexpr int kMaxRemovals = 4;
constexpr size_t kMaxRemovalPath = 108;
struct RemovalEntry {
  std::atomic<pid_t> owner{0};  // the process that must remove it; 0 for a free entry
  char path[kMaxRemovalPath]{};
};
RemovalEntry g_removals[kMaxRemovals];
// The output a crash sends; `owner` 0 when there is none.
struct CrashOutputEntry {
  std::atomic<pid_t> owner{0};
  CrashRoute route;
  const char* bytes = nullptr;
  const std::atomic<size_t>* sendable = nullptr;
};
CrashOutputEntry g_crash_output;

volatile sig_atomic_t g_pending = 0;  // a DoorSignal
int g_wake_pipe[2] = {-1, -1};

void NoteSignal(int number) {
  int saved_errno = errno;
  const DoorSignal noted = number == SIGHUP ? DoorSignal::kHangUp : DoorSignal::kTerminate;
  // A hang-up outranks a request to stop: the line is gone either way.
  if (g_pending != static_cast<int>(DoorSignal::kHangUp)) g_pending = static_cast<int>(noted);
  if (g_wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(g_wake_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

// Every byte of `bytes` to the line, as far as it takes them without waiting.
bool WriteForCrash(const CrashRoute& route, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t count = route.write == CrashRoute::Write::kSocket
                              ? send(route.descriptor, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL)
                              : write(route.descriptor, bytes, length);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    length -= static_cast<size_t>(count);
  }
  return true;
}

void RestoreAndRemove() {
  SendCrashOutput();
  RestoreRegisteredTerminals();
  RemoveRegisteredFiles();
}

void OnFatalSignal(int number) {
  RestoreAndRemove();
  signal(number, SIG_DFL);
  raise(number);
}

void Handle(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
}

void DrainWakePipe() {
  char buffer[64];
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (g_wake_pipe[0] < 0 && pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
  }
  // A hang-up, and the requests to stop: SIGQUIT is one too, and so is SIGXCPU, the
  // warning that the CPU limit is near (the kill that follows it could not be caught).
  Handle(SIGHUP, NoteSignal, 0);
  for (int stop : {SIGTERM, SIGINT, SIGQUIT, SIGXCPU}) Handle(stop, NoteSignal, 0);
  // Signals that would end the door by default and that it has no use for: ignored, so
  // that none of them ends a call without giving the caller's terminal back. A file
  // grown past its limit then fails its write, which the door reports.
  Handle(SIGPIPE, SIG_IGN, 0);
  for (int unused :
       {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXFSZ}) {
    Handle(unused, SIG_IGN, 0);
  }
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) Handle(real_time, SIG_IGN, 0);
  for (int fatal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    Handle(fatal, OnFatalSignal, SA_RESETHAND);
  }
  static const bool at_exit_registered = [] {
    // exit() from anywhere skips destructors; the terminals must come back all the same.
    std::atexit(RestoreAndRemove);
    return true;
  }();
  (void)at_exit_registered;
}

void ResetSignalsForProgram() {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int number = 1; number < NSIG; ++number) {
    if (number != SIGKILL && number != SIGSTOP) sigaction(number, &fallback, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

DoorSignal PendingSignal() {
  return static_cast<DoorSignal>(g_pending);
}

DoorSignal TakePendingSignal() {
  DoorSignal noted = static_cast<DoorSignal>(g_pending);
  g_pending = 0;
  DrainWakePipe();
  return noted;
}

int SignalWaitDescriptor() {
  return g_wake_pipe[0];
}

void RegisterTerminalRestore(int descriptor, const termios& settings, std::string_view reset_text) {
  TerminalEntry* free_entry = nullptr;
  for (TerminalEntry& entry : g_terminals) {
    if (entry.descriptor.load() == descriptor) {
      free_entry = &entry;
      break;
    }
    if (!free_entry && entry.descriptor.load() < 0) free_entry = &entry;
  }
  if (!free_entry) return;
  free_entry->descriptor.store(-1);  // hidden from a handler while it is rewritten
  free_entry->settings = settings;
  free_entry->reset_length = reset_text.size() < kMaxResetText ? reset_text.size() : kMaxResetText;
  memcpy(free_entry->reset_text, reset_text.data(), free_entry->reset_length);
  free_entry->descriptor.store(descriptor);
}

void UnregisterTerminalRestore(int descriptor) {
  for (TerminalEntry& entry : g_terminals) {
    if (entry.descriptor.load() == descriptor) entry.descriptor.store(-1);
  }
}

void RestoreRegisteredTerminals() {
  for (TerminalEntry& entry : g_terminals) {
    int descriptor = entry.descriptor.load();
    if (descriptor < 0) continue;
    if (entry.reset_length > 0) {
      ssize_t ignored = write(descriptor, entry.reset_text, entry.reset_length);
      (void)ignored;
    }
    tcsetattr(descriptor, TCSANOW, &entry.settings);
  }
}

void RegisterCrashOutput(const CrashRoute& route, const char* bytes,
                         const std::atomic<size_t>* sendable) {
  g_crash_output.owner.store(0);  // hidden from a handler while it is rewritten
  if (route.write == CrashRoute::Write::kNone || route.descriptor < 0) return;
  g_crash_output.route = route;
  g_crash_output.bytes = bytes;
  g_crash_output.sendable = sendable;
  g_crash_output.owner.store(getpid());
}

void UnregisterCrashOutput() {
  g_crash_output.owner.store(0);
}

void SendCrashOutput() {
  if (g_crash_output.owner.load() != getpid()) return;
  g_crash_output.owner.store(0);  // once: a crash inside the sending sends nothing again
  const int saved_errno = errno;
  const CrashRoute& route = g_crash_output.route;
  const char* bytes = g_crash_output.bytes;
  const size_t length = g_crash_output.sendable->load();
  if (!route.double_iac) {
    WriteForCrash(route, bytes, length);
  } else {
    // Through a small buffer of our own: nothing here may allocate.
    char piece[512];
    size_t used = 0;
    for (size_t index = 0; index < length; ++index) {
      piece[used++] = bytes[index];
      if (static_cast<unsigned char>(bytes[index]) == 0xFF) piece[used++] = bytes[index];
      if (used >= sizeof piece - 1 || index + 1 == length) {
        if (!WriteForCrash(route, piece, used)) break;
        used = 0;
      }
    }
  }
  errno = saved_errno;
}

void RemoveOnExit(std::string_view path) {
  if (path.empty() || path.size() >= kMaxRemovalPath) return;
  for (RemovalEntry& entry : g_removals) {
    if (entry.owner.load() != 0) continue;
    memcpy(entry.path, path.data(), path.size());
    entry.path[path.size()] = '\0';
    entry.owner.store(getpid());
    return;
  }
}

void ForgetRemoveOnExit(std::string_view path) {
  for (RemovalEntry& entry : g_removals) {
    if (entry.owner.load() != 0 && path == entry.path) entry.owner.store(0);
  }
}

void RemoveRegisteredFiles() {
  const pid_t self = getpid();
  for (RemovalEntry& entry : g_removals) {
    // A forked child still holds the parent's entries: the file is the parent's.
    if (entry.owner.load() == self) {
      unlink(entry.path);
      entry.owner.store(0);
    }
  }
}

}  // namespace hgp::platform
