/*
 * Counts how many of a phase's writers already show in a snapshot of the home. LandedWrites builds
 * one set of expected texts for each kind of writer and erases a text once it is found, so a
 * writer seen in several lines or files still counts once. The registry, adverts, messages and log
 * are searched apart from each other and the hits added up.
 */
#include "landed_writes.hpp"

#include <cctype>
#include <set>

#include "crlf_lines.hpp"

namespace hgp::testing {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Writers whose text `line` of any of `files` holds, each once.
int RecordsNaming(const std::map<std::string, std::string>& files, size_t line,
                  std::set<std::string> writers) {
  int found = 0;
  for (const auto& [name, bytes] : files) {
    const std::vector<std::string> lines = SplitCrLf(bytes).lines;
    // `line` counts from 0, and a file too short to have it is passed over instead of being
    // indexed past its end.
    if (lines.size() > line && writers.erase(lines[line])) ++found;
  }
  return found;
}

}  // namespace

int LandedWrites(const HomeRecords& home, const FaultWriters& writers) {
  int landed = 0;

  std::set<std::string> registering;
  for (const ScriptCaller& caller : writers.registering) registering.insert(caller.name);
  const std::vector<std::string> pairs = SplitCrLf(home.registry).lines;
  for (size_t i = 0; i < pairs.size(); i += 2) landed += registering.erase(pairs[i]) ? 1 : 0;

  std::set<std::string> posters;
  for (const ScriptCaller& caller : writers.posting) posters.insert(Upper(caller.alias));
  landed += RecordsNaming(home.adverts, 2, posters);

  std::set<std::string> answerers;
  for (const ScriptCaller& caller : writers.answering) answerers.insert(caller.alias);
  landed += RecordsNaming(home.messages, 1, answerers);

  std::set<std::string> refused;
  for (const ScriptCaller& caller : writers.refused) refused.insert(caller.name);
  const std::vector<std::string> log = SplitCrLf(home.log).lines;
  for (size_t i = home.log_lines_before; i < log.size(); ++i) {
    // The name, then the time: "Jane Doe 14:03:09 05-17-2024 User Attempted ...".
    for (auto name = refused.begin(); name != refused.end(); ++name) {
      if (log[i].starts_with(*name + " ")) {
        // Erasing invalidates `name`, so the loop must be left before the iterator is advanced.
        refused.erase(name);
        ++landed;
        break;
      }
    }
  }
  return landed;
}

}  // namespace hgp::testing
