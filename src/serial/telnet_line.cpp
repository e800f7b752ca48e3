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
      : DescriptorLine(handle, handle, Transfer::kSocket), ownership_(ownership) {}
  ~TelnetLine() override { Close(); }

  void Send(std::string_view bytes) override {
    if (bytes.find(static_cast<char>(TelnetFilter::kIac)) == std::string_view::npos) {
      DescriptorLine::Send(bytes);
    } else {
      DescriptorLine::Send(TelnetFilter::EscapeOutgoing(bytes));
    }
  }

 private:
  void Receive(std::string_view bytes, std::string& keys) override { filter_.Feed(bytes, keys); }
  void Release() override {
    if (ownership_ == HandleOwnership::kOwned) close(input());
  }

  TelnetFilter filter_;
  HandleOwnership ownership_;
};

}  // namespace

std::unique_ptr<LineDriver> MakeTelnetLine(int handle, HandleOwnership ownership) {
  return std::make_unique<TelnetLine>(handle, ownership);
}

}  // namespace hgp::serial
