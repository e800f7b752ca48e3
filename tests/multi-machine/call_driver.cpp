// Scripted callers for the door program, many at once, as the nodes of one machine would
// run them: each call gets a DOOR.SYS of its own and a socket for its line, and follows a
// call script (call_script.hpp) whose keys go out only once the door has asked for them.
// A call that meets the fatal-error screen is answered (Enter) and ended; whether that
// counts as a failure is the run's choice. Also checks a registry the calls have left.
//
//   call_driver run --program=DOOR --script=FILE --callers=FILE --drop-template=DOOR.SYS
//                   --work=DIR --directory=HOME [--door-arg=ARG]... [--parallel=N]
//                   [--fatal=fail|accept] [--timeout=SECONDS] [--label=TEXT]
//                   [--field=KEY=VALUE]...
//   call_driver check-registry FILE --callers=FILE... [--callers-some=FILE]...
//   call_driver check-adverts ADDS --area=N --template=FILE --registry=FILE --dates=D[,D]...
//                   --callers=FILE... [--callers-some=FILE]... [--field=KEY=VALUE]...
//                   [--without-gaps] [--temporaries-allowed]
//   call_driver check-mail MESSAGES --recipient=NUMBER --template=FILE --registry=FILE
//                   --callers=FILE... [--callers-some=FILE]... [--field=KEY=VALUE]...
//                   [--without-gaps] [--temporaries-allowed]
//   call_driver check-log FILE --dates=D[,D]... --callers=FILE... [--callers-some=FILE]...
//
// A check prints what it found and exits 0 when sound, 1 with the faults when not.
//
// `run` writes DIR/report.tsv (one call a line) and prints a summary; a barrier step
// writes DIR/NAME.ready once every call is there and goes on when DIR/NAME.go appears.
// Exit status: 0 when every call went as scripted, 1 when one did not, 2 for bad usage.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "advert_check.hpp"
#include "call_script.hpp"
#include "crlf_lines.hpp"
#include "log_check.hpp"
#include "mail_check.hpp"
#include "registry_check.hpp"
#include "support/door_process.hpp"
#include "support/temp_directory.hpp"

namespace {

namespace fs = std::filesystem;
using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::ScriptCaller;
using hgp::testing::ScriptStep;
using Clock = std::chrono::steady_clock;

// Looked for beside the expected text in each wait of a script, so a call meeting the error screen
// ends at once instead of timing out. The code follows it, up to the line's end.
constexpr std::string_view kFatalErrorText = "Error Code: ";

// CallRun and BarrierGate keep references to this, so it must outlive the run and stay unchanged
// while the calls are going.
struct RunOptions {
  std::string program;
  std::string script;
  std::string callers;
  std::string drop_template;
  std::string work;
  std::string directory;
  std::vector<std::string> door_arguments;
  hgp::testing::ScriptFields fields;  // {KEY}s of the script
  int parallel = 0;                   // all callers at once when 0
  bool fatal_accepted = false;
  std::chrono::milliseconds timeout{30000};
  std::string label = "calls";
};

// How one call ended and what was noted on the way. It starts as kFailed, so a call that breaks
// off with an exception counts as failed without anyone setting it.
struct CallOutcome {
  enum class Kind { kScripted, kFatal, kFailed };
  Kind kind = Kind::kFailed;
  std::string fatal_code;                             // the number on the fatal-error screen
  std::vector<std::pair<std::string, double>> marks;  // label, milliseconds since start
  std::vector<std::pair<std::string, int>> counts;    // an each step's label, prompts seen
  std::string detail;                                 // why it failed
};

// The last bytes the door sent, readable on one line.
std::string Tail(const std::string& bytes, size_t count = 300) {
  const std::string_view tail =
      std::string_view(bytes).substr(bytes.size() > count ? bytes.size() - count : 0);
  std::string shown;
  for (unsigned char c : tail) {
    // The backslash is escaped too, as \x5c, so that an escape in the output cannot be confused
    // with text the door sent. A line end shows as \x0d\x0a.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown;
}

// The DOOR.SYS template with the caller's name on line 10 and alias on line 36.
std::string DropFileFor(const std::string& door_sys, const ScriptCaller& caller) {
  // Copies the template line by line, counting from 1, and swaps two of the lines. A last line
  // without CR LF is still taken, and gets one in the result. A template of fewer than 36 lines
  // yields a file without the alias.
  std::string result;
  size_t start = 0;
  for (int line = 1; start < door_sys.size(); ++line) {
    size_t end = door_sys.find("\r\n", start);
    if (end == std::string::npos) end = door_sys.size();
    result += line == 10   ? caller.name
              : line == 36 ? caller.alias
                           : door_sys.substr(start, end - start);
    result += "\r\n";
    // Steps over the CR LF. After an unended last line this lands two past the size, which ends
    // the loop as well.
    start = end + 2;
  }
  return result;
}

// Polls every two milliseconds. The file is looked for before the clock, so one that is already
// there is found even with no time left. An error while looking counts as not there yet, and false
// means that the time ran out.
bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::error_code ignored;
  while (!fs::exists(path, ignored)) {
    if (Clock::now() >= deadline) return false;
    usleep(2000);
  }
  return true;
}

// Lets every call of the run through a barrier together once the bed says go.
class BarrierGate {
 public:
  // The gate is the completion function of the std::barrier in Run. It owns its list of names but
  // only refers to the abort flag, which the calls read after the barrier.
  BarrierGate(const RunOptions& options, std::vector<std::string> names, std::atomic<bool>& abort)
      : options_(options), names_(std::move(names)), abort_(abort) {}
  // Runs once for each phase, when the last call has arrived and while the waiting ones are still
  // held, so phase_ needs no lock. std::barrier demands noexcept here; an exception would
  // therefore end the whole program.
  void operator()() noexcept {
    if (phase_ >= names_.size()) return;  // every call has left after the last barrier
    const std::string& name = names_[phase_++];
    const fs::path work(options_.work);
    // The temporary stream closes at the end of the statement, so the ready file is complete
    // before the wait for the go file begins.
    std::ofstream(work / (name + ".ready")).put('\n');
    // A missing go file cannot be reported from here. The flag is set, the calls are let through,
    // and each that waited then fails by itself.
    if (!WaitForFile(work / (name + ".go"), options_.timeout)) abort_ = true;
  }

 private:
  const RunOptions& options_;
  std::vector<std::string> names_;
  std::atomic<bool>& abort_;
  size_t phase_ = 0;
};

// Plays one script for a list of callers on several threads. The script, callers and template are
// constant once built, the threads draw callers from next_, and each writes only the outcome of
// the caller it drew. Run is meant to be called once, as next_ is not reset.
class CallRun {
 public:
  CallRun(const RunOptions& options, std::vector<ScriptStep> steps,
          std::vector<ScriptCaller> callers, std::string door_sys)
      : options_(options),
        steps_(std::move(steps)),
        callers_(std::move(callers)),
        door_sys_(std::move(door_sys)) {
    // Gathered in script order, because BarrierGate matches names to phases by counting.
    for (const ScriptStep& step : steps_) {
      if (step.kind == ScriptStep::Kind::kBarrier) barrier_names_.push_back(step.text);
    }
  }

  // Every call; true when each went as scripted (or through the fatal-error screen, when
  // the run accepts that).
  bool Run() {
    const size_t slots =
        options_.parallel > 0 ? static_cast<size_t>(options_.parallel) : callers_.size();
    // The barrier expects as many arrivals as there are slots. With 4 slots for 10 callers it
    // would open after four calls, and a thread's next call would come to a barrier already
    // passed.
    if (!barrier_names_.empty() && slots != callers_.size()) {
      throw std::runtime_error("a script with barriers runs every call at once");
    }
    // Sized before a thread starts: the threads assign to elements without a lock, which holds
    // only while the vector does not move.
    outcomes_.resize(callers_.size());
    std::barrier barrier(static_cast<std::ptrdiff_t>(slots),
                         BarrierGate(options_, barrier_names_, abort_));
    const Clock::time_point began = Clock::now();
    std::vector<std::thread> threads;
    for (size_t slot = 0; slot < slots; ++slot) {
      threads.emplace_back([this, &barrier] {
        // next_++ hands out each index once. With 3 callers and 2 slots, indexes 0 to 2 become
        // calls; the threads then draw 3 and 4 and stop.
        for (size_t i; (i = next_++) < callers_.size();) outcomes_[i] = Call(callers_[i], barrier);
      });
    }
    // From here on the outcomes are read without a lock, so the joins must come before the report
    // and the summary.
    for (std::thread& thread : threads) thread.join();
    seconds_ = std::chrono::duration<double>(Clock::now() - began).count();
    WriteReport();
    return PrintSummary();
  }

 private:
  // Wraps Steps so that no exception leaves the thread, which would end the program, and so that
  // the barrier's count stays right however the call ended. A template, because the barrier's type
  // includes its completion function.
  template <typename Barrier>
  CallOutcome Call(const ScriptCaller& caller, Barrier& barrier) {
    // Kept outside Steps, so that the count is still known when Steps throws.
    size_t barriers_passed = 0;
    CallOutcome outcome;
    try {
      outcome = Steps(caller, barrier, barriers_passed);
    } catch (const std::exception& error) {
      // Steps returned nothing, so the outcome is still the fresh one, marked kFailed, and lacks
      // any marks or counts noted before the exception.
      outcome.detail = error.what();  // the door could not be started
    }
    // A call that ended early leaves the barriers it will not reach to the others.
    if (barriers_passed < barrier_names_.size()) barrier.arrive_and_drop();
    return outcome;
  }

  // Starts the door for one caller and follows the script step by step. It returns at the first
  // step that fails or meets the fatal-error screen; only a call that gets through the script and
  // sees the door exit with 0 counts as scripted.
  template <typename Barrier>
  CallOutcome Steps(const ScriptCaller& caller, Barrier& barrier, size_t& barriers_passed) {
    CallOutcome outcome;
    // Named after the caller's index, so calls running side by side do not overwrite each other's
    // file. The indexes in the callers' list must differ for this to hold.
    const fs::path drop_file =
        fs::path(options_.work) / "drops" / ("DOOR" + std::to_string(caller.index) + ".SYS");
    // Written and closed within this statement, before the door that reads it is started.
    std::ofstream(drop_file, std::ios::binary) << DropFileFor(door_sys_, caller);
    DoorStart start;
    start.program = options_.program;
    start.arguments = options_.door_arguments;
    // The drop file comes last, after the arguments given with --door-arg.
    start.arguments.push_back(drop_file.string());
    start.directory = options_.directory;
    // Taken before the door starts, so the marks include its start-up time.
    const Clock::time_point started = Clock::now();
    DoorProcess door = DoorProcess::Start(start);
    // Ends the call as failed, with the reason, the last bytes received and anything on the door's
    // stderr. It returns a copy of the outcome, so marks and counts noted before the failure still
    // reach the report.
    const auto fail = [&](const std::string& why) {
      outcome.kind = CallOutcome::Kind::kFailed;
      outcome.detail = why + "; last bytes: " + Tail(door.received());
      const std::string errors = door.ErrorOutput();
      if (!errors.empty()) outcome.detail += "; stderr: " + Tail(errors);
      return outcome;
    };

    for (const ScriptStep& step : steps_) {
      // Placeholders are filled in anew for each step and caller, as the steps are shared by the
      // threads.
      const std::string text = hgp::testing::ForCaller(step.text, caller, options_.fields);
      switch (step.kind) {
        case ScriptStep::Kind::kSend:
          door.Send(text);
          break;
        case ScriptStep::Kind::kMark:
          outcome.marks.emplace_back(
              text, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
          break;
        case ScriptStep::Kind::kTerminate:
          // Only sends the signal. The steps that follow wait for the door's answer to it, and the
          // exit status must still be 0 at the end.
          kill(door.pid(), SIGTERM);
          break;
        case ScriptStep::Kind::kBarrier:
          barrier.arrive_and_wait();
          // Counted before the flag is looked at, because this call has already arrived at the
          // barrier. Counting it later would make Call think this one was still ahead.
          ++barriers_passed;
          if (abort_) return fail("the bed never let barrier " + text + " go");
          break;
        // Answers a prompt as often as it comes, until the closing text arrives. With two prompts
        // before that text, the reply goes out twice and the count noted is 2; with none, the
        // count is 0.
        case ScriptStep::Kind::kEach: {
          const std::string reply = hgp::testing::ForCaller(step.reply, caller, options_.fields);
          const std::string until = hgp::testing::ForCaller(step.until, caller, options_.fields);
          int seen = 0;
          for (;;) {
            // The result is the position in this list: 0 for the prompt, 1 for the closing text, 2
            // for the fatal-error screen. The comparisons below depend on that order. The timeout
            // applies to each wait, not to the whole loop.
            const std::optional<size_t> arrived =
                door.ReadUntilAny({text, until, kFatalErrorText}, options_.timeout);
            if (!arrived) {
              return fail("line " + std::to_string(step.line) + ": after " + std::to_string(seen) +
                          " of \"" + Tail(text) + "\", never \"" + Tail(until) + "\" (" +
                          (door.line_closed() ? "it closed the line" : "timed out") + ")");
            }
            if (*arrived == 2) return EndFatal(door, outcome, fail);
            if (*arrived == 1) break;
            ++seen;
            door.Send(reply);
          }
          outcome.counts.emplace_back(step.label, seen);
          break;
        }
        case ScriptStep::Kind::kExpect: {
          const std::optional<size_t> arrived =
              door.ReadUntilAny({text, kFatalErrorText}, options_.timeout);
          if (!arrived) {
            return fail("line " + std::to_string(step.line) + ": the door never sent \"" +
                        Tail(text) + "\" (" +
                        (door.line_closed() ? "it closed the line" : "timed out") + ")");
          }
          if (*arrived == 1) return EndFatal(door, outcome, fail);
          break;
        }
      }
    }
    const std::optional<int> status = door.WaitForExit(options_.timeout);
    // An empty optional also compares unequal to 0, so this one test covers both a wrong status
    // and no status at all.
    if (status != 0) {
      return fail(status ? "exit status " + std::to_string(*status)
                         : "the door did not end in time, or was killed by a signal");
    }
    outcome.kind = CallOutcome::Kind::kScripted;
    return outcome;
  }

  // The fatal-error screen is up: note its number, press Enter, and see the door end with 0.
  template <typename Fail>
  CallOutcome EndFatal(DoorProcess& door, CallOutcome& outcome, const Fail& fail) {
    // The mark stands just past the matched text, which is where the code begins. It has to be
    // saved now, as the next read moves it.
    const size_t number_at = door.mark();
    if (!door.ReadUntil("\r\n", options_.timeout)) return fail("the error code never ended");
    // The mark is now past the CR LF, hence the 2 taken off. If the code began at 120 and the mark
    // is at 124, two characters are taken from 120 on.
    outcome.fatal_code = door.received().substr(number_at, door.mark() - 2 - number_at);
    door.Send("\r");
    const std::optional<int> status = door.WaitForExit(options_.timeout);
    if (status != 0) {
      return fail("after Error Code " + outcome.fatal_code + ", " +
                  (status ? "exit status " + std::to_string(*status) : "no orderly end in time"));
    }
    // Asked only after the door has ended with 0: even a run that accepts the error screen does
    // not accept a door that hangs or fails after it.
    if (!options_.fatal_accepted)
      return fail("the fatal-error screen, Error Code " + outcome.fatal_code);
    outcome.kind = CallOutcome::Kind::kFatal;
    return outcome;
  }

  // One line per caller in the order of the list, whichever thread ran it. The tab-separated
  // columns are index, name, result, marks, counts and detail. Empty marks or counts still get
  // their column, so the positions hold.
  void WriteReport() const {
    std::ofstream report(fs::path(options_.work) / "report.tsv");
    for (size_t i = 0; i < callers_.size(); ++i) {
      const CallOutcome& outcome = outcomes_[i];
      report << callers_[i].index << '\t' << callers_[i].name << '\t'
             << (outcome.kind == CallOutcome::Kind::kScripted ? "scripted"
                 : outcome.kind == CallOutcome::Kind::kFatal  ? "fatal:" + outcome.fatal_code
                                                              : "failed")
             << '\t';
      for (size_t m = 0; m < outcome.marks.size(); ++m) {
        report << (m ? "," : "") << outcome.marks[m].first << '=' << outcome.marks[m].second;
      }
      report << '\t';
      for (size_t c = 0; c < outcome.counts.size(); ++c) {
        report << (c ? "," : "") << outcome.counts[c].first << '=' << outcome.counts[c].second;
      }
      report << '\t' << outcome.detail << '\n';
    }
  }

  // Prints one line of totals and tells whether the run succeeded. Marks and counts include those
  // of failed calls, as far as they got, so a label may stand for fewer values than there were
  // calls.
  bool PrintSummary() const {
    int scripted = 0, fatal = 0, failed = 0;
    std::map<std::string, int> codes;
    std::map<std::string, std::vector<double>> marks;
    std::map<std::string, std::vector<int>> counts;
    for (const CallOutcome& outcome : outcomes_) {
      switch (outcome.kind) {
        case CallOutcome::Kind::kScripted:
          ++scripted;
          break;
        case CallOutcome::Kind::kFatal:
          ++fatal;
          ++codes[outcome.fatal_code];
          break;
        case CallOutcome::Kind::kFailed:
          ++failed;
          break;
      }
      for (const auto& [label, milliseconds] : outcome.marks) marks[label].push_back(milliseconds);
      for (const auto& [label, seen] : outcome.counts) counts[label].push_back(seen);
    }
    std::ostringstream line;
    line.setf(std::ios::fixed);
    line.precision(1);
    line << options_.label << ": " << outcomes_.size() << " calls in " << seconds_ << " s ("
         << static_cast<double>(outcomes_.size()) / seconds_ << " calls/s): " << scripted
         << " as scripted, " << fatal << " through the fatal-error screen";
    for (const auto& [code, count] : codes) line << " (Error Code " << code << " x" << count << ")";
    line << ", " << failed << " failed";
    for (auto& [label, values] : marks) {
      // Sorted for the minimum, median and maximum. A label exists only once a value was added, so
      // front and back are valid. For an even number the upper middle value is shown: of four, the
      // third.
      std::sort(values.begin(), values.end());
      line << "; " << label << " after " << values.front() << "/" << values[values.size() / 2]
           << "/" << values.back() << " ms (min/median/max)";
    }
    for (auto& [label, values] : counts) {
      std::sort(values.begin(), values.end());
      line << "; " << label << " " << values.front() << "/" << values[values.size() / 2] << "/"
           << values.back() << " (min/median/max)";
    }
    std::cout << line.str() << std::endl;
    int shown = 0;
    // Names at most five failed calls on stderr; the report file has the detail of the others.
    for (size_t i = 0; i < outcomes_.size() && shown < 5; ++i) {
      if (outcomes_[i].kind != CallOutcome::Kind::kFailed) continue;
      std::cerr << "  " << callers_[i].name << ": " << outcomes_[i].detail << "\n";
      ++shown;
    }
    // Calls that met the error screen do not count against the run here, because EndFatal has
    // already turned them into failures where they are not accepted.
    return failed == 0;
  }

  // A reference, not a copy: the RunOptions in the free function Run must live as long as this
  // object.
  const RunOptions& options_;
  const std::vector<ScriptStep> steps_;
  const std::vector<ScriptCaller> callers_;
  const std::string door_sys_;
  std::vector<std::string> barrier_names_;
  std::vector<CallOutcome> outcomes_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> abort_{false};
  double seconds_ = 0;
};

std::string ReadWhole(const std::string& path) {
  // Turns a missing file or a directory into an error with the path in it, which main reports with
  // exit status 2.
  if (!fs::is_regular_file(path)) throw std::runtime_error(path + ": no such file");
  return hgp::testing::ReadFileBytes(path);
}

// KEY=VALUE into `fields`.
void AddField(hgp::testing::ScriptFields& fields, const std::string& setting) {
  // Splits at the first equals sign, so the value may contain more: A=b=c sets A to b=c. An empty
  // value is allowed, an empty key is not, and a repeated key takes the last value.
  const size_t equals = setting.find('=');
  if (equals == std::string::npos || equals == 0) throw std::runtime_error("--field=KEY=VALUE");
  fields[setting.substr(0, equals)] = setting.substr(equals + 1);
}

// --NAME=VALUE, or nothing.
std::optional<std::string> OptionValue(std::string_view argument, std::string_view name) {
  // The equals sign is part of what is compared, so that asking for "callers" does not match
  // --callers-some=FILE.
  const std::string prefix = "--" + std::string(name) + "=";
  if (argument.substr(0, prefix.size()) != prefix) return std::nullopt;
  return std::string(argument.substr(prefix.size()));
}

int Run(const std::vector<std::string>& arguments) {
  RunOptions options;
  // Options that simply store their text, with the field each goes to. The table is used twice: to
  // read the arguments, and then to insist that none is left empty.
  const std::pair<std::string_view, std::string*> texts[] = {
      {"program", &options.program}, {"script", &options.script},
      {"callers", &options.callers}, {"drop-template", &options.drop_template},
      {"work", &options.work},       {"directory", &options.directory},
      {"label", &options.label}};
  for (const std::string& argument : arguments) {
    bool known = false;
    for (const auto& [name, field] : texts) {
      // Given twice, the later value wins, whereas --door-arg and --field add up.
      if (auto value = OptionValue(argument, name)) *field = *value, known = true;
    }
    if (auto value = OptionValue(argument, "door-arg")) {
      options.door_arguments.push_back(*value), known = true;
    } else if (auto field = OptionValue(argument, "field")) {
      AddField(options.fields, *field), known = true;
    } else if (auto parallel = OptionValue(argument, "parallel")) {
      // A value that is no number makes stoi throw, which ends the program with status 2. Zero or
      // a negative number means all callers at once.
      options.parallel = std::stoi(*parallel), known = true;
    } else if (auto timeout = OptionValue(argument, "timeout")) {
      options.timeout = std::chrono::milliseconds(std::stoi(*timeout) * 1000), known = true;
    } else if (auto fatal = OptionValue(argument, "fatal")) {
      if (*fatal != "fail" && *fatal != "accept") throw std::runtime_error("--fatal=fail|accept");
      options.fatal_accepted = *fatal == "accept", known = true;
    }
    if (!known) throw std::runtime_error("unknown argument " + argument);
  }
  for (const auto& [name, field] : texts) {
    // The label has a default, so it fails here only when given as an empty --label=.
    if (field->empty()) throw std::runtime_error("--" + std::string(name) + " is needed");
  }
  // The door starts in its home: every path it is given must hold from there.
  options.program = fs::absolute(options.program).string();
  options.work = fs::absolute(options.work).string();
  // Made before any call starts, since Steps writes its drop files there without creating the
  // directory.
  fs::create_directories(fs::path(options.work) / "drops");
  // The script, callers and template are read here in this process, so their paths may stay
  // relative.
  CallRun run(options, hgp::testing::ParseCallScript(ReadWhole(options.script)),
              hgp::testing::ParseCallerList(ReadWhole(options.callers)),
              ReadWhole(options.drop_template));
  return run.Run() ? 0 : 1;
}

int CheckRegistry(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-registry needs the registry's path");
  std::set<std::string> required, allowed;
  for (size_t i = 1; i < arguments.size(); ++i) {
    // Points to the set that the names of this list go into. An argument that is neither kind of
    // list throws, so it is never null when used.
    std::set<std::string>* into = nullptr;
    std::optional<std::string> list = OptionValue(arguments[i], "callers");
    if (list) {
      into = &required;
    } else if ((list = OptionValue(arguments[i], "callers-some"))) {
      into = &allowed;
    } else {
      throw std::runtime_error("unknown argument " + arguments[i]);
    }
    for (const ScriptCaller& caller : hgp::testing::ParseCallerList(ReadWhole(*list))) {
      into->insert(caller.name);
    }
  }
  const hgp::testing::RegistryReport report =
      hgp::testing::CheckRegistry(ReadWhole(arguments[0]), required, allowed);
  std::cout << "registry: " << report.Summary() << std::endl;
  // The summary comes first and at most 20 faults follow; the exit status depends on whether there
  // are faults, not on how many are shown.
  for (size_t i = 0; i < report.faults.size() && i < 20; ++i) {
    std::cout << "  " << report.faults[i] << "\n";
  }
  return report.faults.empty() ? 0 : 1;
}

// The options every store check takes: caller lists that must all be there, lists whose
// callers may be, the days of the run, and the check's own.
struct CheckOptions {
  std::vector<ScriptCaller> required;
  std::vector<ScriptCaller> allowed;
  std::set<std::string> dates;
  std::map<std::string, std::string> values;  // --NAME=VALUE
  std::set<std::string> flags;                // --NAME
  hgp::testing::ScriptFields fields;          // --field=KEY=VALUE, as the calls had them
};

// Reads the arguments after the first, which is the path of what is checked. Names in value_names
// must be given, or it throws; those in flag_names are optional. Anything unknown throws as well,
// so a mistyped option cannot silently loosen a check.
CheckOptions ReadCheckOptions(const std::vector<std::string>& arguments,
                              const std::set<std::string>& value_names,
                              const std::set<std::string>& flag_names) {
  CheckOptions options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (auto list = OptionValue(argument, "callers")) {
      for (ScriptCaller& caller : hgp::testing::ParseCallerList(ReadWhole(*list))) {
        options.required.push_back(std::move(caller));
      }
    } else if ((list = OptionValue(argument, "callers-some"))) {
      for (ScriptCaller& caller : hgp::testing::ParseCallerList(ReadWhole(*list))) {
        options.allowed.push_back(std::move(caller));
      }
    } else if (auto field = OptionValue(argument, "field")) {
      AddField(options.fields, *field);
    } else if (auto dates = OptionValue(argument, "dates")) {
      std::stringstream each(*dates);
      // Splits at the commas; a set, so a day given twice counts once.
      for (std::string date; std::getline(each, date, ',');) options.dates.insert(date);
    } else if (argument.starts_with("--") && flag_names.contains(argument.substr(2))) {
      options.flags.insert(argument.substr(2));
    } else if (const size_t equals = argument.find('=');
               argument.starts_with("--") && equals != std::string::npos &&
               value_names.contains(argument.substr(2, equals - 2))) {
      // For --area=5 the equals sign is at 6, so the name is the four characters from 2 on,
      // "area", and the value is "5".
      options.values[argument.substr(2, equals - 2)] = argument.substr(equals + 1);
    } else {
      throw std::runtime_error("unknown argument " + argument);
    }
  }
  for (const std::string& name : value_names) {
    if (!options.values.contains(name)) throw std::runtime_error("--" + name + " is needed");
  }
  return options;
}

// The registry's names and numbers.
std::map<std::string, std::string> CallerNumbers(const std::string& registry) {
  const std::vector<std::string> lines = hgp::testing::SplitCrLf(ReadWhole(registry)).lines;
  std::map<std::string, std::string> numbers;
  // The lines are taken in pairs, a name and then its number. A last line without a partner is
  // left out, and for a name that occurs twice emplace keeps the first number.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) numbers.emplace(lines[i], lines[i + 1]);
  return numbers;
}

// Every file of a directory, name -> bytes.
std::map<std::string, std::string> DirectoryFiles(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    // Anything that is not a regular file is entered with no bytes rather than skipped, so the
    // check still sees its name. Subdirectories are not descended into.
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? hgp::testing::ReadFileBytes(entry.path()) : "";
  }
  return files;
}

// Works for any report with a Summary() and a list of faults, and returns the exit status for
// main.
template <typename Report>
int PrintReport(std::string_view what, const Report& report) {
  std::cout << what << ": " << report.Summary() << std::endl;
  for (size_t i = 0; i < report.faults.size() && i < 20; ++i) {
    std::cout << "  " << report.faults[i] << "\n";
  }
  return report.faults.empty() ? 0 : 1;
}

// What check-adverts and check-mail take alike: the callers, the registry, the run's
// fields and the leeway asked for.
void TakeRecordExpectations(CheckOptions& options, hgp::testing::RecordExpectations& expected) {
  // The caller lists are moved out, so `options` must not be asked for them afterwards. The
  // "registry" entry is there because both checks name it as a needed value.
  expected.fields = options.fields;
  expected.required = std::move(options.required);
  expected.allowed = std::move(options.allowed);
  expected.caller_numbers = CallerNumbers(options.values["registry"]);
  expected.numbers_without_gaps = options.flags.contains("without-gaps");
  expected.temporaries_allowed = options.flags.contains("temporaries-allowed");
}

int CheckAdverts(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-adverts needs the ADDS directory");
  CheckOptions options = ReadCheckOptions(arguments, {"area", "template", "registry"},
                                          {"without-gaps", "temporaries-allowed"});
  hgp::testing::AdvertExpectations expected;
  const std::string area = options.values["area"];
  // Padded as in the file names, because CheckAdverts compares this key with the area part of a
  // name as text: an area of 1 left unpadded would not match 001.
  expected.area_key = hgp::testing::PaddedNumber(area);
  expected.advert_template = hgp::testing::ParseTextLines(ReadWhole(options.values["template"]));
  expected.dates = options.dates;
  TakeRecordExpectations(options, expected);
  return PrintReport("adverts in area " + expected.area_key,
                     hgp::testing::CheckAdverts(DirectoryFiles(arguments[0]), expected));
}

int CheckMail(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-mail needs the MESSAGES directory");
  CheckOptions options = ReadCheckOptions(arguments, {"recipient", "template", "registry"},
                                          {"without-gaps", "temporaries-allowed"});
  hgp::testing::MailExpectations expected;
  // Brought to the padded form, so the recipient may be given on the command line without its
  // leading zeros.
  expected.mailbox = hgp::testing::PaddedNumber(options.values["recipient"]);
  expected.message_template = hgp::testing::ParseTextLines(ReadWhole(options.values["template"]));
  TakeRecordExpectations(options, expected);
  return PrintReport("mailbox " + expected.mailbox,
                     hgp::testing::CheckMail(DirectoryFiles(arguments[0]), expected));
}

int CheckLog(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-log needs the log's path");
  // No values or flags of its own, so beyond the shared options any other argument is refused.
  const CheckOptions options = ReadCheckOptions(arguments, {}, {});
  hgp::testing::LogExpectations expected;
  // Counted, not just collected: a caller who appears in two lists, or twice in one, is expected
  // twice. The registry check uses sets and does not tell the difference.
  for (const ScriptCaller& caller : options.required) ++expected.required[caller.name];
  for (const ScriptCaller& caller : options.allowed) ++expected.allowed[caller.name];
  expected.dates = options.dates;
  // No refusal at all leaves no log.
  const std::string bytes = fs::exists(arguments[0]) ? ReadWhole(arguments[0]) : "";
  return PrintReport("refused-delete log", hgp::testing::CheckLog(bytes, expected));
}

}  // namespace

int main(int argc, char** argv) {
  // Starts after the command. Without a command argc is 1, and min keeps the start from running
  // past the end, which gives an empty list.
  const std::vector<std::string> arguments(argv + std::min(argc, 2), argv + argc);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "run") return Run(arguments);
    if (command == "check-registry") return CheckRegistry(arguments);
    if (command == "check-adverts") return CheckAdverts(arguments);
    if (command == "check-mail") return CheckMail(arguments);
    if (command == "check-log") return CheckLog(arguments);
    std::cerr << "usage: call_driver run|check-registry|check-adverts|check-mail|check-log ... "
                 "(see the source's opening)\n";
    return 2;
  } catch (const std::exception& error) {
    // Errors thrown by any command end here, an unreadable input file as well as a bad option.
    // Status 2 therefore means that the work could not be done, and 1 that it was done and found
    // something wrong.
    std::cerr << "call_driver: " << error.what() << "\n";
    return 2;
  }
}
