// Every screen of the call, each started with the value the screen before it handed on.
// A new screen is one line here; an alternative of NextScreen with no line here does
// not compile.
#include "hub/screen_loop.hpp"

#include <variant>

#include "adverts/browse_screen.hpp"
#include "adverts/delete_advert_screens.hpp"
#include "adverts/post_advert_screen.hpp"
#include "hub/hub_screens.hpp"
#include "mail/mail_reader.hpp"
#include "mail/message_writer.hpp"

namespace hgp::hub {

namespace {

template <class... Visits>
struct Screens : Visits... {
  using Visits::operator()...;
};
template <class... Visits>
Screens(Visits...) -> Screens<Visits...>;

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
            [&](const call::ReadMail& read) { return mail::ReadMailScreen(call, read); },
            [&](const call::WriteMessage& message) {
              return mail::WriteMessageScreen(call, message);
            },
        },
        next);
  }
}

}  // namespace hgp::hub
