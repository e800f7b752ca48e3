// A sysop's tool that cannot do what it was asked: one sentence for the sysop, and exit
// status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace hgp::tools {

class ToolFailure : public std::runtime_error {
 public:
  explicit ToolFailure(const std::string& sentence) : std::runtime_error(sentence) {}
};

}  // namespace hgp::tools
