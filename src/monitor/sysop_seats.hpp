// The places a sysop may sit at while a call runs: the console, and the monitors that
// watch it from other terminals. To the kit they are one keyboard and one shell: a key
// comes from whichever seat has one, and the shell runs at the seat whose key asked for
// it, so the kit never knows which seats there are.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/pc/local_keyboard.hpp"
#include "platform/pc/shell.hpp"

namespace hgp::monitor {

class SysopSeats final : public platform::LocalKeyboard {
 public:
  SysopSeats() = default;
  SysopSeats(const SysopSeats&) = delete;
  SysopSeats& operator=(const SysopSeats&) = delete;

  // A seat: its keyboard, and the shell that runs there (neither owned). Seats are
  // asked for keys in the order they were added.
  void Add(platform::LocalKeyboard& keyboard, platform::Shell& shell);

  std::optional<platform::LocalKey> Peek() override;
  // Takes the first waiting key, and remembers its seat for the shell.
  std::optional<platform::LocalKey> Take() override;
  void AddWaitSources(std::vector<platform::WaitSource>& sources) const override;
  bool KeyUnfinished() const override;

  // The shell of the seat whose key was taken last.
  platform::Shell& shell() { return shell_; }

 private:
  struct Seat {
    platform::LocalKeyboard* keyboard;
    platform::Shell* shell;
  };
  class SeatShell final : public platform::Shell {
   public:
    explicit SeatShell(SysopSeats& seats) : seats_(seats) {}
    bool Available() const override;
    bool Start(const platform::LocalScreen& shown) override;
    int WaitDescriptor() const override;
    bool Running() override;
    void Stop() override;

   private:
    platform::Shell* Chosen() const;
    SysopSeats& seats_;
    platform::Shell* running_ = nullptr;  // the shell started last
  };

  // The first seat with a key waiting.
  std::optional<size_t> SeatWithKey();

  std::vector<Seat> seats_;
  size_t last_seat_ = 0;
  SeatShell shell_{*this};
};

}  // namespace hgp::monitor
