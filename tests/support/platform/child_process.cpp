/*
 * Forks the test process so that a body runs on its own copy of memory and limits, and carries its
 * answer back as an exit status. Both runners turn an exception into status 254 and leave through
 * _exit, so a child does not return into the test that forked it. The disk limit belongs inside
 * such a body, because it stays for the rest of the process.
 */
#include "support/platform/child_process.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace hgp::testing {

int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int answer = 254;
    try {
      answer = body();
    } catch (...) {
    }
    ::_exit(answer);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) throw std::runtime_error("the child did not exit normally");
  if (WEXITSTATUS(status) == 254) throw std::runtime_error("the child's body threw");
  return WEXITSTATUS(status);
}

std::vector<int> RunInChildrenAtOnce(int count, const std::function<int(int index)>& body) {
  int gate[2];
  if (::pipe(gate) != 0) throw std::runtime_error("pipe failed");
  std::vector<pid_t> children;
  for (int index = 0; index < count; ++index) {
    const pid_t child = ::fork();
    if (child < 0) break;
    if (child == 0) {
      ::close(gate[1]);
      char go;
      // No byte is ever sent: read blocks while a write end is open, then answers 0. Each child
      // therefore closes its own copy first, or it would wait for itself.
      while (::read(gate[0], &go, 1) < 0 && errno == EINTR) {
      }  // the parent closing its end lets every child go
      int answer = 254;
      try {
        answer = body(index);
      } catch (...) {
      }
      ::_exit(answer);
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> answers;
  for (pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    answers.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
  }
  // Checked last, so that after a failed fork the children already started are still released and
  // reaped.
  if (static_cast<int>(children.size()) != count) throw std::runtime_error("fork failed");
  return answers;
}

void FillDiskAt(uint64_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);  // else the write past the limit kills the process
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

}  // namespace hgp::testing
