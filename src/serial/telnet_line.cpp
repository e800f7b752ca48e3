// The caller's own telnet connection: what the client sends passes the telnet filter on
// its way to the door's keys, and what the door sends has its 255s doubled.
#include <unistd.h>

#include "serial/descriptor_line.hpp"
#include "serial/telnet_filter.hpp"

namespace hgp::serial {

namespace {

class TelnetLine final : public DescriptorLine {
 public:
  TelnetLine(int handle, HandleOwnership ownership)
      : DescriptorLine(handle, handle, Transfer::kSocket) {
    // The board's own socket stays open for the board.
    if (ownership == HandleOwnership::kOwned) OnRelease([handle] { close(handle); });
  }

  void Send(std::string_view bytes) override {
    if (bytes.find(static_cast<char>(TelnetFilter::kIac)) == std::string_view::npos) {
      DescriptorLine::Send(bytes);
    } else {
      DescriptorLine::Send(TelnetFilter::EscapeOutgoing(bytes));
    }
  }

  platform::CrashRoute RouteForCrash() const override {
    platform::CrashRoute route = DescriptorLine::RouteForCrash();
    route.double_iac = true;
    return route;
  }

 private:
  void Receive(std::string_view bytes, std::string& keys) override { filter_.Feed(bytes, keys); }

  TelnetFilter filter_;
};

}  // namespace

std::unique_ptr<LineDriver> MakeTelnetLine(int handle, HandleOwnership ownership) {
  return std::make_unique<TelnetLine>(handle, ownership);
}

}  // namespace hgp::serial
