// What a shared caller registry must hold after any number of nodes have registered
// callers at once: whole CR LF lines in pairs, pair k numbered k (each new caller takes the
// last number plus one under the lock), every name once, and no name nobody called with.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace hgp::testing {

struct RegistryReport {
  int pairs = 0;
  int numbers_held_twice = 0;       // numbers that two or more pairs hold
  int callers_missing = 0;          // required callers with no pair
  std::vector<std::string> faults;  // empty when the registry is sound

  std::string Summary() const;
};

// `required` callers must each have a pair; `allowed` ones may (a caller whose node failed
// mid-call); any other name is a fault.
RegistryReport CheckRegistry(const std::string& bytes, const std::set<std::string>& required,
                             const std::set<std::string>& allowed = {});

}  // namespace hgp::testing
