// Every screen of the call, each started with the value the screen before it handed on.
// A new screen is one line here; an alternative of NextScreen with no line here does
// not compile.
#include "hub/screen_loop.hpp"

#include <variant>

#include "adverts/browse_screen.hpp"
#include "adverts/delete_advert_screens.hpp"
#include "adverts/post_advert_screen.hpp"
#include "hub/hub_screens.hpp"

namespace hgp::hub {

namespace {

template <class... Visits>
struct Screens : Visits... {
  using Visits::operator()...;
};
template <class... Visits>
Screens(Visits...) -> Screens<Visits...>;

// FIXME: the mail screens come next; until then each says so and the call goes on
// where it would have gone without them.
call::NextScreen NotOpenYet(call::DoorCall& call, call::NextScreen then = call::MainMenu{}) {
  call.kit.PrintLine("");
  call.kit.PrintLine("That part of Haggleport is not open yet.");
  call.kit.Pause(2);
  return then;
}

// Where a message's writer hands the call once the message is saved.
call::NextScreen ReturnsTo(const call::WriteMessage& message) {
  return std::visit([](const auto& screen) -> call::NextScreen { return screen; },
                    message.returns_to);
}

}  // namespace

void RunScreens(call::DoorCall& call, call::NextScreen next) {
  for (;;) {
    next = std::visit(
        Screens{
            [&](const call::MainMenu&) { return MainMenu(call); },
            [&](const call::Help&) { return HelpScreen(call); },
            [&](const call::Exit&) -> call::NextScreen { ExitScreen(call); },
            [&](const call::PostAdvert&) { return adverts::PostAdvertScreen(call); },
            [&](const call::ChooseAreaToBrowse&) {
              return adverts::ChooseAreaToBrowseScreen(call);
            },
            [&](const call::Browse& browse) { return adverts::BrowseScreen(call, browse); },
            [&](const call::DeleteFromBrowse& on) {
              return adverts::DeleteFromBrowseScreen(call, on);
            },
            [&](const call::DeleteByNumber&) { return adverts::DeleteByNumberScreen(call); },
            [&](const call::ReadMail&) { return NotOpenYet(call); },
            [&](const call::WriteMessage& message) { return NotOpenYet(call, ReturnsTo(message)); },
        },
        next);
  }
}

}  // namespace hgp::hub
