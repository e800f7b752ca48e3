/*
 * Merges the seats' keyboards by scanning them in order, and routes shell calls by two separate
 * records. Take sets last_seat_, from which Start picks a shell; a successful Start stores it in
 * running_, which WaitDescriptor, Running and Stop use. A key taken later at another seat
 * therefore does not redirect them.
 */
#include "monitor/sysop_seats.hpp"

namespace hgp::monitor {

void SysopSeats::Add(platform::LocalKeyboard& keyboard, platform::Shell& shell) {
  seats_.push_back(Seat{&keyboard, &shell});
}

std::optional<size_t> SysopSeats::SeatWithKey() {
  for (size_t index = 0; index < seats_.size(); ++index) {
    if (seats_[index].keyboard->Peek()) return index;
  }
  return std::nullopt;
}

std::optional<platform::LocalKey> SysopSeats::Peek() {
  const std::optional<size_t> seat = SeatWithKey();
  if (!seat) return std::nullopt;
  return seats_[*seat].keyboard->Peek();
}

std::optional<platform::LocalKey> SysopSeats::Take() {
  const std::optional<size_t> seat = SeatWithKey();
  if (!seat) return std::nullopt;
  // Set here and not in Peek, so looking at a key leaves the shell's seat alone.
  last_seat_ = *seat;
  return seats_[*seat].keyboard->Take();
}

void SysopSeats::AddWaitSources(std::vector<platform::WaitSource>& sources) const {
  for (const Seat& seat : seats_) seat.keyboard->AddWaitSources(sources);
}

bool SysopSeats::KeyUnfinished() const {
  for (const Seat& seat : seats_) {
    if (seat.keyboard->KeyUnfinished()) return true;
  }
  return false;
}

platform::Shell* SysopSeats::SeatShell::Chosen() const {
  // Index 0, the starting value of last_seat_, is valid only once a seat has been added.
  if (seats_.seats_.empty()) return nullptr;
  return seats_.seats_[seats_.last_seat_].shell;
}

bool SysopSeats::SeatShell::Available() const {
  const platform::Shell* chosen = Chosen();
  return chosen != nullptr && chosen->Available();
}

bool SysopSeats::SeatShell::Start(const platform::LocalScreen& shown) {
  platform::Shell* chosen = Chosen();
  if (chosen == nullptr || !chosen->Start(shown)) return false;
  // A failed start returns before this, keeping the earlier shell.
  running_ = chosen;
  return true;
}

int SysopSeats::SeatShell::WaitDescriptor() const {
  return running_ != nullptr ? running_->WaitDescriptor() : -1;
}

bool SysopSeats::SeatShell::Running() {
  return running_ != nullptr && running_->Running();
}

void SysopSeats::SeatShell::Stop() {
  if (running_ != nullptr) running_->Stop();
}

}  // namespace hgp::monitor
