// Every screen of the call, each started with the value the screen before it handed on.
// A new screen is one line here; an alternative of NextScreen with no line here does
// not compile.
#include "hub/screen_loop.hpp"

#include <variant>

#include "hub/hub_screens.hpp"
#include "mail/mail_reader.hpp"
#include "mail/message_writer.hpp"

namespace hgp::hub {

namespace {

using mail::ReadMailScreen;
using mail::WriteMessageScreen;

template <class... Visits>
struct Screens : Visits... {
  using Visits::operator()...;
};
template <class... Visits>
Screens(Visits...) -> Screens<Visits...>;

// FIXME: the adverts screens come next; until then each says so and the
// menu comes back.
call::NextScreen NotOpenYet(call::DoorCall& call) {
  call.kit.PrintLine("");
  call.kit.PrintLine("That part of Haggleport is not open yet.");
  call.kit.Pause(2);
  return call::MainMenu{};
}

}  // namespace

void RunScreens(call::DoorCall& call, call::NextScreen next) {
  for (;;) {
    next = std::visit(Screens{
                          [&](const call::MainMenu&) { return MainMenu(call); },
                          [&](const call::Help&) { return HelpScreen(call); },
                          [&](const call::Exit&) -> call::NextScreen { ExitScreen(call); },
                          [&](const call::PostAdvert&) { return NotOpenYet(call); },
                          [&](const call::ChooseAreaToBrowse&) { return NotOpenYet(call); },
                          [&](const call::Browse&) { return NotOpenYet(call); },
                          [&](const call::DeleteFromBrowse&) { return NotOpenYet(call); },
                          [&](const call::DeleteByNumber&) { return NotOpenYet(call); },
                          [&](const call::ReadMail& read) { return ReadMailScreen(call, read); },
                          [&](const call::WriteMessage& m) { return WriteMessageScreen(call, m); },
                      },
                      next);
  }
}

}  // namespace hgp::hub
