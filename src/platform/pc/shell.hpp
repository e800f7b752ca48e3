// The sysop's command interpreter, started from the door while the caller waits. It
// runs on the sysop's terminal only, and the door goes on watching the call meanwhile,
// so a hang-up or a signal can still end the call (and the shell with it).
#pragma once

#include "platform/pc/local_screen.hpp"

namespace hgp::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // False when there is no sysop's terminal to run an interpreter on.
  virtual bool Available() const = 0;
  // Hands the sysop's terminal to the interpreter, showing `shown` on it first, and
  // starts it. False when it could not be started; the terminal is the door's again.
  virtual bool Start(const LocalScreen& shown) = 0;
  // Readable once the interpreter has ended; -1 when there is no such descriptor (the
  // door then asks Running about once a tick).
  virtual int WaitDescriptor() const = 0;
  // True while the interpreter runs. Once it has ended the terminal is the door's again.
  virtual bool Running() = 0;
  // Ends the interpreter now, and everything in its process group; harmless when it
  // has already ended. The terminal is the door's again.
  virtual void Stop() = 0;
};

// Where there is no sysop's terminal there is no shell to run.
class NoShell final : public Shell {
 public:
  bool Available() const override { return false; }
  bool Start(const LocalScreen&) override { return false; }
  int WaitDescriptor() const override { return -1; }
  bool Running() override { return false; }
  void Stop() override {}
};

}  // namespace hgp::platform
