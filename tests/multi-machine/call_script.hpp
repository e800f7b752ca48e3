// What a scripted caller does, as data: one step a line, so that a new kind of call is a
// new file and not new code. The steps:
//
//   expect "TEXT"   wait until the door has sent TEXT (since the last expect)
//   send "TEXT"     type TEXT
//   mark LABEL      note the time since the door was started, under LABEL
//   barrier NAME    wait until every call of this run is here, and the run is let go
//   terminate       send the door SIGTERM, as a board does to take its caller back
//   each "PROMPT" send "KEY" until "END" count LABEL
//                   answer every PROMPT with KEY until the door sends END, and note how
//                   many PROMPTs there were under LABEL (a browse to its last advert)
//
// Texts are in double quotes with the escapes \r \n \t \e \\ \" and \xHH; {name}, {alias}
// and {index} stand for the caller's name, alias and place in the caller list, and other
// {KEY}s for what the run sets (call_driver run --field=KEY=VALUE). Lines that are empty
// or start with # are skipped.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hgp::testing {

struct ScriptStep {
  enum class Kind { kExpect, kSend, kMark, kBarrier, kTerminate, kEach };
  Kind kind;
  std::string text;  // the text to expect or send, the label or the barrier's name
  int line = 0;      // where it stands in the script, for reports
  // An each step's KEY, END and LABEL; `text` is its PROMPT.
  std::string reply;
  std::string until;
  std::string label;
};

// Throws std::runtime_error naming the line of the first fault.
std::vector<ScriptStep> ParseCallScript(const std::string& source);

struct ScriptCaller {
  std::string name;
  std::string alias;
  int index = 0;  // from 1
};

// Named texts a run gives every call of it ({area} for area=1), and a check its own.
using ScriptFields = std::map<std::string, std::string>;

// `text` with {name}, {alias} and {index} replaced for `caller`, and each {KEY} of
// `fields` by its value; any other braces are kept.
std::string ForCaller(const std::string& text, const ScriptCaller& caller,
                      const ScriptFields& fields = {});

// Lines of quoted texts (escapes as in a script, empty texts allowed), one a line, with
// empty lines and # comments skipped: how a file the calls should leave is written down.
std::vector<std::string> ParseTextLines(const std::string& source);

// A caller list: one caller a line, the name, then optionally a tab and the alias (the
// name when there is none), and after another tab the caller's index when it is not the
// line's place (a list cut from a longer one keeps the indexes the calls had).
std::vector<ScriptCaller> ParseCallerList(const std::string& source);

}  // namespace hgp::testing
