// Scripted callers for the door program, many at once, as the nodes of one machine would
// run them: each call gets a DOOR.SYS of its own and a socket for its line, and follows a
// call script (call_script.hpp) whose keys go out only once the door has asked for them.
// A call that meets the fatal-error screen is answered (Enter) and ended; whether that
// counts as a failure is the run's choice. Also checks a registry the calls have left.
//
//   call_driver run --program=DOOR --script=FILE --callers=FILE --drop-template=DOOR.SYS
//                   --work=DIR --directory=HOME [--door-arg=ARG]... [--parallel=N]
//                   [--fatal=fail|accept] [--timeout=SECONDS] [--label=TEXT]
//                   [--field=KEY=VALUE]... [--no-barriers]
//   call_driver check-registry FILE --callers=FILE... [--callers-some=FILE]...
//   call_driver check-adverts ADDS --area=N --template=FILE --registry=FILE --dates=D[,D]...
//                   --callers=FILE... [--callers-some=FILE]... [--field=KEY=VALUE]...
//                   [--without-gaps] [--temporaries-allowed]
//   call_driver check-mail MESSAGES --recipient=NUMBER --template=FILE --registry=FILE
//                   --callers=FILE... [--callers-some=FILE]... [--field=KEY=VALUE]...
//                   [--without-gaps] [--temporaries-allowed]
//   call_driver check-log FILE --dates=D[,D]... --callers=FILE... [--callers-some=FILE]...
//
// And what the bed reads besides the stores:
//
//   call_driver calls REPORT... [--seconds=S] [--by-run] [--outcome=OUTCOME]
//                   [--count=LABEL=N]... [--call-seconds=MIN,MAX] [--some-cut-off]
//                   [--whole=FILE --cut=FILE]
//       what runs' calls did (call_report.hpp), checked against what is given; --whole
//       and --cut write the callers whose calls went as scripted, and the others
//   call_driver records ADDS --area=N | MESSAGES --mailbox=N
//       how many adverts an area holds, or messages a mailbox
//   call_driver caller-number REGISTRY NAME
//   call_driver landed HOME --area=N --log-lines-before=N --registering=FILE...
//                   --posting=FILE... --refused=FILE... --answering=FILE...
//                   [--until=N --until-one-of=FILE... --timeout=SECONDS]
//       how many of those callers' writes have reached HOME (landed_writes.hpp); with
//       --until, first waits until N have and one of the last lists' callers' has
//   call_driver relink ADDS-TO-REMOVE-IN ADDS-TO-LINK-IN --read=LABEL=ADDS... --name=NAME
//                   --rounds=N
//       a record removed and made again under its name, read elsewhere (relink_rounds.hpp)
//   call_driver stray-files HOME --save=FILE | --since=FILE
//       the home's files now, or what the calls left besides (stray_files.hpp)
//   call_driver check-tools PREFIX --expiry-log=FILE --expired=N --area=N --listed=N
//       the sysop's tools' runs (tool_runs.hpp): PREFIX-expire, -check and -list, each
//       .out (standard output) and .status (the exit status)
//   call_driver strace-figures FILE    the system calls' times of strace -c -w
//   call_driver gluster-log LOG...     warnings the bed does not expect (gluster_log.hpp)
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
#include "call_report.hpp"
#include "call_script.hpp"
#include "crlf_lines.hpp"
#include "gluster_log.hpp"
#include "landed_writes.hpp"
#include "log_check.hpp"
#include "mail_check.hpp"
#include "registry_check.hpp"
#include "relink_rounds.hpp"
#include "strace_figures.hpp"
#include "stray_files.hpp"
#include "support/platform/temp_directory.hpp"
#include "support/program/door_process.hpp"
#include "tool_runs.hpp"

namespace {

namespace fs = std::filesystem;
using hgp::testing::DoorProcess;
using hgp::testing::DoorStart;
using hgp::testing::ScriptCaller;
using hgp::testing::ScriptStep;
using Clock = std::chrono::steady_clock;

// Watched for beside every prompt, so a call that meets the screen ends at once instead of waiting
// out its timeout. The blank at the end matters: it leaves the read position on the first digit of
// the number, where EndFatal starts.
constexpr std::string_view kFatalErrorText = "Error Code: ";

// What `run` was asked for. CallRun and its barrier gate keep references to this object, so it
// must stay alive until the run is over.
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
  bool barriers = true;  // false: the script's barrier steps are passed over
  // Applies to each wait by itself (a prompt, a barrier's go, the door's exit) and not to a call
  // as a whole, so a long script may take many times this.
  std::chrono::milliseconds timeout{30000};
  std::string label = "calls";
};

// How one call ended. It starts out as failed, so a call that breaks off with an exception is
// reported as a failure without anything more being set.
struct CallOutcome {
  enum class Kind { kScripted, kFatal, kFailed };
  Kind kind = Kind::kFailed;
  std::string fatal_code;                             // the number on the fatal-error screen
  std::vector<std::pair<std::string, double>> marks;  // label, milliseconds since start
  std::vector<std::pair<std::string, int>> counts;    // an each step's label, prompts seen
  std::string detail;                                 // why it failed
  double seconds = 0;                                 // from the door's start to its end
};

// The last bytes the door sent, readable on one line.
std::string Tail(const std::string& bytes, size_t count = 300) {
  // With 1000 bytes received and a count of 300, this begins at byte 700; a shorter input is shown
  // whole.
  const std::string_view tail =
      std::string_view(bytes).substr(bytes.size() > count ? bytes.size() - count : 0);
  std::string shown;
  for (unsigned char c : tail) {
    // The backslash is escaped as well, so an escape in the output cannot be mistaken for text the
    // door sent. Tabs and line ends become \x09, \x0d and \x0a, which keeps a failure's detail
    // within its one field of the tab-separated report.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      // Two characters for the prefix, two hex digits and the terminator take five of the eight
      // bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      shown += escaped;
    }
  }
  return shown;
}

// The DOOR.SYS template with the caller's name on line 10 and alias on line 36.
std::string DropFileFor(const std::string& door_sys, const ScriptCaller& caller) {
  std::string result;
  size_t start = 0;
  for (int line = 1; start < door_sys.size(); ++line) {
    size_t end = door_sys.find("\r\n", start);
    // A last line without CR LF reaches to the end of the text and is given one. `start` then
    // lands beyond the size, which ends the loop.
    if (end == std::string::npos) end = door_sys.size();
    result += line == 10   ? caller.name
              : line == 36 ? caller.alias
                           : door_sys.substr(start, end - start);
    result += "\r\n";
    start = end + 2;
  }
  return result;
}

// Looks for the file every 2 ms. The file is tested before the clock, so one that is already there
// is found even with a timeout of zero.
bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  // With an error code, exists() answers false instead of throwing for a path it cannot examine.
  // BarrierGate calls this from a noexcept function, where an exception would end the program.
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
  BarrierGate(const RunOptions& options, std::vector<std::string> names, std::atomic<bool>& abort)
      : options_(options), names_(std::move(names)), abort_(abort) {}
  // The barrier's completion step: one thread runs it while every other call is still held, so
  // `phase_` needs no lock. std::barrier requires it not to throw.
  void operator()() noexcept {
    if (phase_ >= names_.size()) return;  // every call has left after the last barrier
    const std::string& name = names_[phase_++];
    const fs::path work(options_.work);
    // The temporary stream closes at the end of the statement, so the .ready file is in place
    // before the wait for .go begins.
    std::ofstream(work / (name + ".ready")).put('\n');
    // A go that never comes does not keep the calls blocked. They are let through with the flag
    // set, and each sees it as soon as it leaves the barrier.
    if (!WaitForFile(work / (name + ".go"), options_.timeout)) abort_ = true;
  }

 private:
  const RunOptions& options_;
  std::vector<std::string> names_;
  std::atomic<bool>& abort_;
  size_t phase_ = 0;
};

// One run of the script by all callers. The worker threads share the steps, callers and drop file
// template, which are const; each writes only the outcome slots of the callers it took. Reports
// are made after the threads have been joined, so the outcomes need no lock.
class CallRun {
 public:
  CallRun(const RunOptions& options, std::vector<ScriptStep> steps,
          std::vector<ScriptCaller> callers, std::string door_sys)
      : options_(options),
        steps_(std::move(steps)),
        callers_(std::move(callers)),
        door_sys_(std::move(door_sys)) {
    // Collected in script order, because the gate names its phases by counting along this list.
    for (const ScriptStep& step : steps_) {
      if (step.kind == ScriptStep::Kind::kBarrier) barrier_names_.push_back(step.text);
    }
  }

  // Every call; true when each went as scripted (or through the fatal-error screen, when
  // the run accepts that).
  bool Run() {
    // Without --parallel each caller has a thread of its own. With 4 slots and 10 callers, four
    // calls run at a time; with more slots than callers, the extra threads find nothing to do.
    const size_t slots =
        options_.parallel > 0 ? static_cast<size_t>(options_.parallel) : callers_.size();
    // Each call must hold exactly one place in the barrier. With fewer slots than callers, the
    // calls still waiting for a thread could not arrive while the running ones are held, so the
    // script would not mean what it says.
    if (!barrier_names_.empty() && slots != callers_.size()) {
      throw std::runtime_error("a script with barriers runs every call at once");
    }
    // Sized before any thread starts: the vector must not grow while threads write to its
    // elements.
    outcomes_.resize(callers_.size());
    // Counts one participant for each slot. When the script has no barrier step, no call ever
    // touches it.
    std::barrier barrier(static_cast<std::ptrdiff_t>(slots),
                         BarrierGate(options_, barrier_names_, abort_));
    const Clock::time_point began = Clock::now();
    std::vector<std::thread> threads;
    for (size_t slot = 0; slot < slots; ++slot) {
      threads.emplace_back([this, &barrier] {
        // The atomic increment gives each index to one thread only, and a thread goes on taking
        // callers until the indexes run past the end.
        for (size_t i; (i = next_++) < callers_.size();) outcomes_[i] = Call(callers_[i], barrier);
      });
    }
    // Everything after this reads the outcomes without a lock, which is allowed only once every
    // thread has ended.
    for (std::thread& thread : threads) thread.join();
    // The time from the first start to the last end, not the sum of the calls; the summary's calls
    // per second rest on it.
    seconds_ = std::chrono::duration<double>(Clock::now() - began).count();
    // Written before the summary and whatever the outcomes, so the report is there for a run that
    // failed as well.
    WriteReport();
    return PrintSummary();
  }

 private:
  // Wraps one call so that an exception from it becomes a failed outcome; leaving the thread's
  // function, it would end the whole program. It also settles the call's place in the barrier.
  template <typename Barrier>
  CallOutcome Call(const ScriptCaller& caller, Barrier& barrier) {
    // Held here and passed by reference, so the count survives an exception from Steps. A drop
    // takes the caller out of all later phases: of three barriers, a call that ended after the
    // first drops once, and the other two go on without it.
    size_t barriers_passed = 0;
    CallOutcome outcome;
    const Clock::time_point started = Clock::now();
    try {
      outcome = Steps(caller, barrier, barriers_passed);
    } catch (const std::exception& error) {
      outcome.detail = error.what();  // the door could not be started
    }
    // Taken for every ending, failures included, and counted from before the drop file is written.
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // A call that ended early leaves the barriers it will not reach to the others.
    if (barriers_passed < barrier_names_.size()) barrier.arrive_and_drop();
    return outcome;
  }

  // Plays the script against one door process: write the drop file, start the door, take the steps
  // in order, then wait for its exit. The first step that does not go as written ends the call
  // with the reason, and the fatal-error screen goes to EndFatal from whichever wait it shows up
  // in.
  template <typename Barrier>
  CallOutcome Steps(const ScriptCaller& caller, Barrier& barrier, size_t& barriers_passed) {
    CallOutcome outcome;
    // Named by the caller's index: caller 7 gets drops/DOOR7.SYS. Callers of one run therefore
    // need different indexes, or their doors would be started on each other's file.
    const fs::path drop_file =
        fs::path(options_.work) / "drops" / ("DOOR" + std::to_string(caller.index) + ".SYS");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the door starts.
    std::ofstream(drop_file, std::ios::binary) << DropFileFor(door_sys_, caller);
    DoorStart start;
    start.program = options_.program;
    start.arguments = options_.door_arguments;
    // The drop file goes last, after every --door-arg.
    start.arguments.push_back(drop_file.string());
    start.directory = options_.directory;
    // The zero point of the script's marks, set just before the door starts, so that a mark
    // includes the door's own start-up.
    const Clock::time_point started = Clock::now();
    DoorProcess door = DoorProcess::Start(start);
    // Marks the call failed and returns a copy of the outcome. Marks and counts gathered so far
    // stay in it, so the report still shows how far the call got.
    const auto fail = [&](const std::string& why) {
      outcome.kind = CallOutcome::Kind::kFailed;
      outcome.detail = why + "; last bytes: " + Tail(door.received());
      const std::string errors = door.ErrorOutput();
      if (!errors.empty()) outcome.detail += "; stderr: " + Tail(errors);
      return outcome;
    };

    for (const ScriptStep& step : steps_) {
      // Fills in the caller's own fields and the run's for each step, since one parsed script
      // serves all callers.
      const std::string text = hgp::testing::ForCaller(step.text, caller, options_.fields);
      switch (step.kind) {
        // Sending does not wait for anything; an expect step before it is what holds the keys back
        // until the door has asked.
        case ScriptStep::Kind::kSend:
          door.Send(text);
          break;
        case ScriptStep::Kind::kMark:
          // Milliseconds since the door was started, under the label the script gives.
          outcome.marks.emplace_back(
              text, std::chrono::duration<double, std::milli>(Clock::now() - started).count());
          break;
        case ScriptStep::Kind::kTerminate:
          // Only delivers the signal. What the door makes of it is judged by the steps that follow
          // and by the exit status, which must still be 0.
          kill(door.pid(), SIGTERM);
          break;
        case ScriptStep::Kind::kBarrier:
          // Blocks until every call still taking part has arrived and the gate has seen its .go
          // file or given up.
          barrier.arrive_and_wait();
          // Counted before the abort test: this barrier is behind the call even if it fails on the
          // next line, so Call drops out only when more barriers lie ahead.
          ++barriers_passed;
          if (abort_) return fail("the bed never let barrier " + text + " go");
          break;
        // Answers a prompt each time it comes until another text shows instead. If a More prompt
        // appears 25 times before the menu, the reply goes out 25 times and the count under the
        // step's label is 25.
        case ScriptStep::Kind::kEach: {
          const std::string reply = hgp::testing::ForCaller(step.reply, caller, options_.fields);
          const std::string until = hgp::testing::ForCaller(step.until, caller, options_.fields);
          int seen = 0;
          for (;;) {
            // The result is an index into this list: 0 for the prompt, 1 for the closing text, 2
            // for the fatal screen. The timeout starts afresh for every prompt.
            const std::optional<size_t> arrived =
                door.ReadUntilAny({text, until, kFatalErrorText}, options_.timeout);
            if (!arrived) {
              return fail("line " + std::to_string(step.line) + ": after " + std::to_string(seen) +
                          " of \"" + Tail(text) + "\", never \"" + Tail(until) + "\" (" +
                          (door.line_closed() ? "it closed the line" : "timed out") + ")");
            }
            if (*arrived == 2) return EndFatal(door, outcome, fail);
            // Leaves the inner loop only; the count is then recorded, zero included.
            if (*arrived == 1) break;
            ++seen;
            door.Send(reply);
          }
          // Reached only when the closing text has come, so a call that fails or meets the fatal
          // screen in the middle reports no count for this step.
          outcome.counts.emplace_back(step.label, seen);
          break;
        }
        case ScriptStep::Kind::kExpect: {
          // Here 0 is the awaited text and 1 the fatal screen.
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
    // After the last step the door must end by itself; nothing here tells it to.
    const std::optional<int> status = door.WaitForExit(options_.timeout);
    // An empty optional also differs from 0, so this one test catches a wrong status, a timeout
    // and a death by signal; the message then tells the first from the others.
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
    // The read position stands just behind the fatal text, which is where the number begins.
    const size_t number_at = door.mark();
    if (!door.ReadUntil("\r\n", options_.timeout)) return fail("the error code never ended");
    // The position is now past the CR LF, hence the 2. If the number began at 100 and "57" and its
    // line end followed, the mark is 104 and the two bytes from 100 on are taken.
    outcome.fatal_code = door.received().substr(number_at, door.mark() - 2 - number_at);
    door.Send("\r");
    const std::optional<int> status = door.WaitForExit(options_.timeout);
    // Even on this path the door must answer Enter with an orderly exit; a fatal screen followed
    // by another status is a failure also when the run accepts fatal errors.
    if (status != 0) {
      return fail("after Error Code " + outcome.fatal_code + ", " +
                  (status ? "exit status " + std::to_string(*status) : "no orderly end in time"));
    }
    // Tested last, so that the door has ended properly before the call is called a failure. Such a
    // call is reported as failed, with its code in the detail only.
    if (!options_.fatal_accepted)
      return fail("the fatal-error screen, Error Code " + outcome.fatal_code);
    outcome.kind = CallOutcome::Kind::kFatal;
    return outcome;
  }

  // Brings the outcomes into the form of call_report.hpp, which both the report file and the
  // summary use. The order is that of the caller list, not the order in which calls ended.
  std::vector<hgp::testing::ReportedCall> Reported() const {
    std::vector<hgp::testing::ReportedCall> calls;
    for (size_t i = 0; i < callers_.size(); ++i) {
      const CallOutcome& outcome = outcomes_[i];
      // An accepted fatal end carries its number, as in fatal:57, and reads the same as what
      // `calls --outcome` compares with.
      calls.push_back({callers_[i],
                       outcome.kind == CallOutcome::Kind::kScripted ? "scripted"
                       : outcome.kind == CallOutcome::Kind::kFatal  ? "fatal:" + outcome.fatal_code
                                                                    : "failed",
                       outcome.seconds, outcome.marks, outcome.counts, outcome.detail});
    }
    return calls;
  }

  void WriteReport() const {
    std::ofstream report(fs::path(options_.work) / "report.tsv");
    for (const hgp::testing::ReportedCall& call : Reported()) {
      report << hgp::testing::ReportLine(call) << '\n';
    }
  }

  // Prints the summary and says whether no call failed, which becomes the exit status. All
  // failures are counted, while the reasons printed stop after five; the report holds the rest.
  bool PrintSummary() const {
    std::cout << options_.label << ": " << hgp::testing::CallsSummary(Reported(), seconds_)
              << std::endl;
    int failed = 0;
    for (size_t i = 0; i < outcomes_.size(); ++i) {
      if (outcomes_[i].kind != CallOutcome::Kind::kFailed) continue;
      // The first five failures' reasons.
      if (++failed <= 5)
        std::cerr << "  " << callers_[i].name << ": " << outcomes_[i].detail << "\n";
    }
    return failed == 0;
  }

  // A reference, so the RunOptions given to the constructor must outlive the run.
  const RunOptions& options_;
  const std::vector<ScriptStep> steps_;
  const std::vector<ScriptCaller> callers_;
  const std::string door_sys_;
  std::vector<std::string> barrier_names_;
  std::vector<CallOutcome> outcomes_;
  // The next caller to hand out. It ends beyond the list, since each thread takes one index too
  // many before it stops: 10 callers and 4 threads leave it at 14.
  std::atomic<size_t> next_{0};
  // Set by the barrier gate when no go came in time, and read by every call after each barrier.
  std::atomic<bool> abort_{false};
  double seconds_ = 0;
};

// Throws for a missing file, so that a mistyped path ends as bad usage instead of being checked as
// an empty store.
std::string ReadWhole(const std::string& path) {
  if (!fs::is_regular_file(path)) throw std::runtime_error(path + ": no such file");
  return hgp::testing::ReadFileBytes(path);
}

// KEY=VALUE into `fields`.
void AddField(hgp::testing::ScriptFields& fields, const std::string& setting) {
  // The first equals sign divides, so a value may hold others: text=a=b sets text to "a=b". An
  // empty key is refused, and a key given twice keeps its last value.
  const size_t equals = setting.find('=');
  if (equals == std::string::npos || equals == 0) throw std::runtime_error("--field=KEY=VALUE");
  fields[setting.substr(0, equals)] = setting.substr(equals + 1);
}

// --NAME=VALUE, or nothing.
std::optional<std::string> OptionValue(std::string_view argument, std::string_view name) {
  // The equals sign is part of the prefix, which is what keeps --callers-some=FILE from matching
  // "callers". An option with nothing after the sign gives an empty string, not nothing.
  const std::string prefix = "--" + std::string(name) + "=";
  if (argument.substr(0, prefix.size()) != prefix) return std::nullopt;
  return std::string(argument.substr(prefix.size()));
}

// Reads the options of `run`, prepares the work directory and runs the calls. Bad usage is thrown
// for main to turn into status 2; the result here is 0 or 1.
int Run(const std::vector<std::string>& arguments) {
  RunOptions options;
  // One table for both loops below: the first fills the fields through these pointers, the second
  // refuses any left empty. The label has a default, so it fails only when given as empty.
  const std::pair<std::string_view, std::string*> texts[] = {
      {"program", &options.program}, {"script", &options.script},
      {"callers", &options.callers}, {"drop-template", &options.drop_template},
      {"work", &options.work},       {"directory", &options.directory},
      {"label", &options.label}};
  for (const std::string& argument : arguments) {
    bool known = false;
    for (const auto& [name, field] : texts) {
      // The comma joins both assignments under the one condition, so an argument counts as known
      // only when it matched.
      if (auto value = OptionValue(argument, name)) *field = *value, known = true;
    }
    if (auto value = OptionValue(argument, "door-arg")) {
      options.door_arguments.push_back(*value), known = true;
    } else if (auto field = OptionValue(argument, "field")) {
      AddField(options.fields, *field), known = true;
    } else if (auto parallel = OptionValue(argument, "parallel")) {
      options.parallel = std::stoi(*parallel), known = true;
    } else if (auto timeout = OptionValue(argument, "timeout")) {
      // Given in whole seconds and kept in milliseconds.
      options.timeout = std::chrono::milliseconds(std::stoi(*timeout) * 1000), known = true;
    } else if (argument == "--no-barriers") {
      options.barriers = false, known = true;
    } else if (auto fatal = OptionValue(argument, "fatal")) {
      if (*fatal != "fail" && *fatal != "accept") throw std::runtime_error("--fatal=fail|accept");
      options.fatal_accepted = *fatal == "accept", known = true;
    }
    if (!known) throw std::runtime_error("unknown argument " + argument);
  }
  for (const auto& [name, field] : texts) {
    if (field->empty()) throw std::runtime_error("--" + std::string(name) + " is needed");
  }
  // The door starts in its home: every path it is given must hold from there.
  options.program = fs::absolute(options.program).string();
  options.work = fs::absolute(options.work).string();
  // Creates the work directory along with drops, where each call writes its DOOR.SYS before it
  // starts.
  fs::create_directories(fs::path(options.work) / "drops");
  std::vector<ScriptStep> steps = hgp::testing::ParseCallScript(ReadWhole(options.script));
  if (!options.barriers) {
    // Removed before CallRun collects the barrier names, so the run has no barriers at all and
    // --parallel may then be smaller than the number of callers.
    std::erase_if(steps,
                  [](const ScriptStep& step) { return step.kind == ScriptStep::Kind::kBarrier; });
  }
  CallRun run(options, std::move(steps), hgp::testing::ParseCallerList(ReadWhole(options.callers)),
              ReadWhole(options.drop_template));
  return run.Run() ? 0 : 1;
}

// Compares a registry with the callers who should be in it and those who may be. The names go into
// sets, so a caller listed in several files is asked for once.
int CheckRegistry(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-registry needs the registry's path");
  std::set<std::string> required, allowed;
  for (size_t i = 1; i < arguments.size(); ++i) {
    // Points at the set the argument's list belongs to, so one loop below serves both kinds of
    // list.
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
  // Prints at most 20 faults, so that a badly broken store does not flood the bed's output; the
  // status rests on all of them.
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

// Reads the arguments from the second on, the first being the path the caller has already asked
// for. Every name in `value_names` must be given, names in `flag_names` may be, and anything else
// is refused.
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
      // Splits at the commas; the set drops a day given twice.
      for (std::string date; std::getline(each, date, ',');) options.dates.insert(date);
    } else if (argument.starts_with("--") && flag_names.contains(argument.substr(2))) {
      options.flags.insert(argument.substr(2));
    } else if (const size_t equals = argument.find('=');
               argument.starts_with("--") && equals != std::string::npos &&
               value_names.contains(argument.substr(2, equals - 2))) {
      // Cuts the name out from between the dashes and the sign: in --area=5 the sign is at
      // position 6, so four characters from position 2 give "area".
      options.values[argument.substr(2, equals - 2)] = argument.substr(equals + 1);
    } else {
      throw std::runtime_error("unknown argument " + argument);
    }
  }
  // Because of this check, the store checks can look their values up with [] and know that a value
  // was given.
  for (const std::string& name : value_names) {
    if (!options.values.contains(name)) throw std::runtime_error("--" + name + " is needed");
  }
  return options;
}

// The registry's names and numbers.
std::map<std::string, std::string> CallerNumbers(const std::string& registry) {
  const std::vector<std::string> lines = hgp::testing::SplitCrLf(ReadWhole(registry)).lines;
  std::map<std::string, std::string> numbers;
  // The registry alternates a name line and a number line. The bound i + 1 leaves out a last name
  // whose number is not there, and emplace keeps the first number when a name occurs twice.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) numbers.emplace(lines[i], lines[i + 1]);
  return numbers;
}

// Every file of a directory, name -> bytes.
std::map<std::string, std::string> DirectoryFiles(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    // Anything that is no regular file, such as a subdirectory, is kept with empty contents, so
    // the check still sees its name and can object to it.
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? hgp::testing::ReadFileBytes(entry.path()) : "";
  }
  return files;
}

// Prints any report that has a Summary() and a list of faults, and turns it into the exit status:
// 0 without faults, else 1. At most 20 faults are shown.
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
  // Moves the caller lists out of `options`, so whatever else needs them must read them before
  // this call.
  expected.fields = options.fields;
  expected.required = std::move(options.required);
  expected.allowed = std::move(options.allowed);
  // The [] lookup is why `options` is not const. Both users name "registry" among their needed
  // values, so it is present.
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
  // Padded as the file names have it, since ReadAdvertName compares the key as text: --area=1
  // becomes 001, which matches _001_004.ADD.
  expected.area_key = hgp::testing::PaddedNumber(area);
  expected.advert_template = hgp::testing::ParseTextLines(ReadWhole(options.values["template"]));
  expected.dates = options.dates;
  TakeRecordExpectations(options, expected);
  return PrintReport("adverts in area " + expected.area_key,
                     hgp::testing::CheckAdverts(DirectoryFiles(arguments[0]), expected));
}

// Goes the same way as CheckAdverts, with a mailbox in the area's place and without days to
// compare.
int CheckMail(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-mail needs the MESSAGES directory");
  CheckOptions options = ReadCheckOptions(arguments, {"recipient", "template", "registry"},
                                          {"without-gaps", "temporaries-allowed"});
  hgp::testing::MailExpectations expected;
  expected.mailbox = hgp::testing::PaddedNumber(options.values["recipient"]);
  expected.message_template = hgp::testing::ParseTextLines(ReadWhole(options.values["template"]));
  TakeRecordExpectations(options, expected);
  return PrintReport("mailbox " + expected.mailbox,
                     hgp::testing::CheckMail(DirectoryFiles(arguments[0]), expected));
}

int CheckLog(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-log needs the log's path");
  const CheckOptions options = ReadCheckOptions(arguments, {}, {});
  hgp::testing::LogExpectations expected;
  // Counts instead of a set: a caller who appears in two of the lists is expected in the log
  // twice.
  for (const ScriptCaller& caller : options.required) ++expected.required[caller.name];
  for (const ScriptCaller& caller : options.allowed) ++expected.allowed[caller.name];
  expected.dates = options.dates;
  // No refusal at all leaves no log.
  const std::string bytes = fs::exists(arguments[0]) ? ReadWhole(arguments[0]) : "";
  return PrintReport("refused-delete log", hgp::testing::CheckLog(bytes, expected));
}

// The values of every --NAME=VALUE among `arguments` from `first` on; a bare word, or an
// option not in `names`, is a fault.
std::map<std::string, std::vector<std::string>> Options(const std::vector<std::string>& arguments,
                                                        size_t first,
                                                        const std::set<std::string>& names) {
  std::map<std::string, std::vector<std::string>> values;
  for (size_t i = first; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The first equals sign ends the name, so --count=adverts=25 gives the name "count" and the
    // value "adverts=25".
    const size_t equals = argument.find('=');
    // Without a sign the length is npos, which takes all the rest: --by-run gives "by-run" with an
    // empty value. A bare word gives an empty name, which no subcommand lists, so it is refused
    // below.
    const std::string name =
        argument.starts_with("--")
            ? argument.substr(2, equals == std::string::npos ? equals : equals - 2)
            : "";
    if (!names.contains(name)) throw std::runtime_error("unknown argument " + argument);
    // An option given several times keeps all its values, in the order given.
    values[name].push_back(equals == std::string::npos ? "" : argument.substr(equals + 1));
  }
  return values;
}

// For options that must appear exactly once. The [] lookup adds an empty entry for a missing name,
// so tests with contains() or size() have to come before it.
std::string OnlyValue(std::map<std::string, std::vector<std::string>>& options,
                      const std::string& name) {
  if (options[name].size() != 1) throw std::runtime_error("--" + name + " is needed, once");
  return options[name].front();
}

// Joins the lists in the order given. A caller found in two of them appears twice.
std::vector<ScriptCaller> CallersOf(const std::vector<std::string>& lists) {
  std::vector<ScriptCaller> callers;
  for (const std::string& list : lists) {
    for (ScriptCaller& caller : hgp::testing::ParseCallerList(ReadWhole(list))) {
      callers.push_back(std::move(caller));
    }
  }
  return callers;
}

int Calls(const std::vector<std::string>& arguments) {
  std::vector<std::string> reports;
  size_t first_option = 0;
  // The reports come first; everything from the first argument with two dashes on is read as an
  // option.
  while (first_option < arguments.size() && !arguments[first_option].starts_with("--")) {
    reports.push_back(arguments[first_option++]);
  }
  if (reports.empty()) throw std::runtime_error("calls needs a run's report.tsv");
  auto options = Options(
      arguments, first_option,
      {"seconds", "by-run", "outcome", "count", "call-seconds", "some-cut-off", "whole", "cut"});
  std::vector<hgp::testing::ReportedCall> calls;
  std::string by_run;
  for (const std::string& report : reports) {
    const auto run = hgp::testing::ParseReport(ReadWhole(report));
    // Counts the calls of this run that did not go as scripted, for the --by-run line.
    const auto cut =
        std::count_if(run.begin(), run.end(), [](auto& call) { return !call.scripted(); });
    // A run is called after the directory its report lies in: work/m1/report.tsv with three such
    // calls adds "m1 3".
    by_run += (by_run.empty() ? "" : ", ") + fs::path(report).parent_path().filename().string() +
              " " + std::to_string(cut);
    calls.insert(calls.end(), run.begin(), run.end());
  }
  // Stays empty without --seconds, and the summary then leaves out the rate.
  std::optional<double> seconds;
  if (options.contains("seconds")) seconds = std::stod(OnlyValue(options, "seconds"));
  std::cout << hgp::testing::CallsSummary(calls, seconds);
  if (options.contains("by-run")) std::cout << "; not as scripted: " << by_run;
  std::cout << std::endl;

  hgp::testing::CallExpectations expected;
  if (options.contains("outcome")) expected.outcome = OnlyValue(options, "outcome");
  for (const std::string& count : options["count"]) {
    // The last equals sign divides here, so a label may contain one; the part behind it must be
    // the number.
    const size_t equals = count.rfind('=');
    if (equals == std::string::npos) throw std::runtime_error("--count=LABEL=N");
    expected.counts[count.substr(0, equals)] = std::stoi(count.substr(equals + 1));
  }
  if (options.contains("call-seconds")) {
    const std::string range = OnlyValue(options, "call-seconds");
    const size_t comma = range.find(',');
    if (comma == std::string::npos) throw std::runtime_error("--call-seconds=MIN,MAX");
    // A call has to last at least the first figure and less than the second.
    expected.seconds = {std::stod(range.substr(0, comma)), std::stod(range.substr(comma + 1))};
  }
  expected.some_cut_off = options.contains("some-cut-off");
  // Each call goes into one of the two files, so giving only one would lose callers without a
  // word.
  if (options.contains("whole") != options.contains("cut")) {
    throw std::runtime_error("--whole and --cut go together");
  }
  if (options.contains("whole")) {
    // Written before the calls are checked, so that later steps find both lists even when this
    // check reports faults.
    std::ofstream(OnlyValue(options, "whole")) << hgp::testing::CallerListOf(calls, true);
    std::ofstream(OnlyValue(options, "cut")) << hgp::testing::CallerListOf(calls, false);
  }
  const std::vector<std::string> faults = hgp::testing::CheckCalls(calls, expected);
  for (size_t i = 0; i < faults.size() && i < 20; ++i) std::cout << "  " << faults[i] << "\n";
  return faults.empty() ? 0 : 1;
}

int Records(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("records needs ADDS or MESSAGES");
  auto options = Options(arguments, 1, {"area", "mailbox"});
  // Exactly one of the two options may be given. Tested before OnlyValue is called, which could
  // add an entry.
  if (options.size() != 1) throw std::runtime_error("records needs --area=N or --mailbox=N");
  const bool adverts = options.contains("area");
  const std::string key =
      hgp::testing::PaddedNumber(OnlyValue(options, adverts ? "area" : "mailbox"));
  int records = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(arguments[0])) {
    const std::string name = entry.path().filename().string();
    const auto reading = adverts ? hgp::testing::ReadAdvertName(name, key)
                                 : hgp::testing::ReadMessageName(name, key);
    // Goes by the kind of name alone: an advert whose number is padded wrongly, such as
    // _001_0999.ADD, still counts as a record here.
    if (reading.kind == hgp::testing::NameReading::Kind::kRecord) ++records;
  }
  std::cout << records << std::endl;
  return 0;
}

int CheckTools(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("check-tools needs the runs' PREFIX");
  auto options = Options(arguments, 1, {"expiry-log", "expired", "area", "listed"});
  // Reads one tool's run from its two files: for PREFIX work/tools and the name "check", these are
  // work/tools-check.status and work/tools-check.out. A status file without a number throws and so
  // ends in status 2.
  const auto run = [&](const std::string& name) {
    const std::string prefix = arguments[0] + "-" + name;
    return hgp::testing::ToolOutput{std::stoi(ReadWhole(prefix + ".status")),
                                    ReadWhole(prefix + ".out")};
  };
  hgp::testing::ToolRunsExpected expected;
  expected.expired = std::stoi(OnlyValue(options, "expired"));
  expected.area = std::stoi(OnlyValue(options, "area"));
  expected.listed = std::stoi(OnlyValue(options, "listed"));
  const hgp::testing::ToolRunsReading reading =
      hgp::testing::ReadToolRuns(run("expire"), ReadWhole(OnlyValue(options, "expiry-log")),
                                 run("check"), run("list"), expected);
  std::cout << expected.expired << " old adverts expired and logged, the home sound ("
            << reading.check_summary << "), " << expected.listed << " adverts listed" << std::endl;
  for (const std::string& fault : reading.faults) std::cout << "  " << fault << "\n";
  return reading.faults.empty() ? 0 : 1;
}

// Prints a caller's number as the registry has it. A name that is not registered gives status 1,
// which a script can tell from the 2 of bad usage.
int CallerNumber(const std::vector<std::string>& arguments) {
  if (arguments.size() != 2) throw std::runtime_error("caller-number REGISTRY NAME");
  const auto numbers = CallerNumbers(arguments[0]);
  const auto number = numbers.find(arguments[1]);
  if (number == numbers.end()) {
    std::cerr << arguments[1] << " is not in " << arguments[0] << "\n";
    return 1;
  }
  std::cout << number->second << std::endl;
  return 0;
}

// Every file of a directory whose name `wanted` takes, name -> bytes; files that go while
// they are read are left out.
template <typename Wanted>
std::map<std::string, std::string> FilesNamed(const fs::path& directory, const Wanted& wanted) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // With an error code, a directory that cannot be opened gives no entries instead of an
  // exception, so it counts as holding nothing yet.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    const std::string name = entry.path().filename().string();
    if (!wanted(name)) continue;
    // The calls may be writing while this reads, so a file can vanish between being listed and
    // being opened; it is then passed over.
    std::ifstream file(entry.path(), std::ios::binary);
    if (!file) continue;
    files[name] = std::string(std::istreambuf_iterator<char>(file), {});
  }
  return files;
}

// Counts how many of the given callers' writes have reached the home, after waiting for them if
// asked to. The bed uses the number to decide when to strike in the middle of a phase.
int Landed(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("landed needs the home");
  auto options = Options(arguments, 1,
                         {"area", "log-lines-before", "registering", "posting", "refused",
                          "answering", "until", "until-one-of", "timeout"});
  const fs::path home = arguments[0];
  const std::string area = hgp::testing::PaddedNumber(OnlyValue(options, "area"));
  hgp::testing::FaultWriters writers{CallersOf(options["registering"]),
                                     CallersOf(options["posting"]), CallersOf(options["refused"]),
                                     CallersOf(options["answering"])};
  // The writers of the --until-one-of lists, one of whose writes the wait is also for.
  std::set<std::string> awaited;
  for (const ScriptCaller& caller : CallersOf(options["until-one-of"])) awaited.insert(caller.name);
  // Keeps only the awaited callers of a list. Applied to each list by itself, it leaves every
  // caller in the role it had.
  const auto awaited_of = [&awaited](const std::vector<ScriptCaller>& callers) {
    std::vector<ScriptCaller> chosen;
    for (const ScriptCaller& caller : callers) {
      if (awaited.contains(caller.name)) chosen.push_back(caller);
    }
    return chosen;
  };
  const hgp::testing::FaultWriters watched{awaited_of(writers.registering),
                                           awaited_of(writers.posting), awaited_of(writers.refused),
                                           awaited_of(writers.answering)};
  // Takes a fresh picture of the home at every call, since the doors go on writing between two
  // looks.
  const auto read_home = [&] {
    hgp::testing::HomeRecords records;
    const auto read_text = [](const fs::path& path) {
      // A file that cannot be opened reads as empty, so a registry or log that does not exist yet
      // means no writes.
      std::ifstream file(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(file), {});
    };
    records.registry = read_text(home / "HGPUSERS.INF");
    records.log = read_text(home / "!BADPASS.LOG");
    records.log_lines_before = std::stoul(OnlyValue(options, "log-lines-before"));
    // Only the given area's adverts are read, whereas the messages below are taken from every
    // mailbox.
    records.adverts = FilesNamed(home / "ADDS", [&](const std::string& name) {
      return hgp::testing::ReadAdvertName(name, area).kind ==
             hgp::testing::NameReading::Kind::kRecord;
    });
    records.messages = FilesNamed(home / "MESSAGES",
                                  [](const std::string& name) { return name.ends_with(".MSG"); });
    return records;
  };
  if (options.contains("until")) {
    const int until = std::stoi(OnlyValue(options, "until"));
    const Clock::time_point deadline =
        Clock::now() + std::chrono::seconds(std::stoi(OnlyValue(options, "timeout")));
    // Running out of time is no error: the loop ends, the count is printed as it stands, and the
    // caller has to judge it.
    while (Clock::now() < deadline) {
      const hgp::testing::HomeRecords records = read_home();
      // Both conditions are tested on the same picture. With --until=4 and four writes landed, the
      // wait still goes on if none of them is by a caller from the --until-one-of lists.
      if (hgp::testing::LandedWrites(records, watched) >= 1 &&
          hgp::testing::LandedWrites(records, writers) >= until) {
        break;
      }
      usleep(2000);
    }
  }
  // Reads the home once more, so the number printed can be higher than the one that ended the
  // wait.
  std::cout << hgp::testing::LandedWrites(read_home(), writers) << std::endl;
  return 0;
}

int Relink(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) throw std::runtime_error("relink needs where to remove and to link");
  auto options = Options(arguments, 2, {"read", "name", "rounds"});
  std::vector<std::pair<std::string, fs::path>> readers;
  for (const std::string& reader : options["read"]) {
    // Divides at the first equals sign, so the directory may contain one but the label may not.
    const size_t equals = reader.find('=');
    if (equals == std::string::npos) throw std::runtime_error("--read=LABEL=DIRECTORY");
    readers.emplace_back(reader.substr(0, equals), reader.substr(equals + 1));
  }
  const hgp::testing::RelinkTally tally =
      hgp::testing::RelinkRounds(arguments[0], arguments[1], readers, OnlyValue(options, "name"),
                                 std::stoi(OnlyValue(options, "rounds")));
  for (const std::string& note : tally.notes) std::cout << "  " << note << "\n";
  std::cout << tally.Summary() << std::endl;
  // One missing file or one old reading in any round is enough for status 1.
  return tally.errors == 0 && tally.stale == 0 ? 0 : 1;
}

// Every path under `home`, relative to it.
std::set<std::string> PathsUnder(const fs::path& home) {
  // Directories are listed as well as files, so a record shows up as both ADDS and
  // ADDS/_001_001.ADD. The set keeps the paths sorted, which makes a saved list comparable.
  std::set<std::string> paths;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home)) {
    paths.insert(fs::relative(entry.path(), home).string());
  }
  return paths;
}

// Works in two calls: --save notes the home's paths before the calls, one on each line, and
// --since compares the home with that list afterwards.
int StrayFiles(const std::vector<std::string>& arguments) {
  if (arguments.empty()) throw std::runtime_error("stray-files needs the home");
  auto options = Options(arguments, 1, {"save", "since"});
  if (options.size() != 1) throw std::runtime_error("stray-files needs --save or --since");
  if (options.contains("save")) {
    std::ofstream saved(OnlyValue(options, "save"));
    for (const std::string& path : PathsUnder(arguments[0])) saved << path << "\n";
    return 0;
  }
  std::set<std::string> before;
  std::istringstream saved(ReadWhole(OnlyValue(options, "since")));
  for (std::string path; std::getline(saved, path);) before.insert(path);
  const hgp::testing::HomeLeftovers left =
      hgp::testing::Leftovers(before, PathsUnder(arguments[0]));
  // Temporary files are named for the reader but do not change the status, because a machine that
  // was killed cannot clear its own away.
  if (!left.temporaries.empty()) {
    std::cout << "the unfinished writes of a lost machine left:";
    for (const std::string& path : left.temporaries) std::cout << " " << path;
    std::cout << "\n";
  }
  if (left.strays.empty()) {
    std::cout << "no stray file in the home" << std::endl;
    return 0;
  }
  std::cout << "files left in the home:";
  for (const std::string& path : left.strays) std::cout << " " << path;
  std::cout << std::endl;
  return 1;
}

int StraceFigures(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) throw std::runtime_error("strace-figures needs strace's table");
  // Shows at most the first eight calls of the table, waits already left out.
  std::cout << hgp::testing::SystemCallFigures(
      hgp::testing::SystemCallTimes(ReadWhole(arguments[0])), 8);
  return 0;
}

int GlusterLog(const std::vector<std::string>& arguments) {
  // Only informs: a log that is not there is passed over, each log shows at most five findings,
  // and the status is 0 whatever is found.
  for (const std::string& log : arguments) {
    if (!fs::is_regular_file(log)) continue;
    for (const std::string& line : hgp::testing::LogFindings(ReadWhole(log), 5)) {
      std::cout << "  " << fs::path(log).filename().string() << ": " << line << "\n";
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Everything behind the subcommand. The min keeps the start within the array when the program is
  // called without one, and the list is then empty.
  const std::vector<std::string> arguments(argv + std::min(argc, 2), argv + argc);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "run") return Run(arguments);
    if (command == "check-registry") return CheckRegistry(arguments);
    if (command == "check-adverts") return CheckAdverts(arguments);
    if (command == "check-mail") return CheckMail(arguments);
    if (command == "check-log") return CheckLog(arguments);
    // These subcommands share one signature, so a new one needs only a row here and its name in
    // the usage text.
    const std::pair<std::string_view, int (*)(const std::vector<std::string>&)> others[] = {
        {"calls", Calls},
        {"records", Records},
        {"caller-number", CallerNumber},
        {"landed", Landed},
        {"relink", Relink},
        {"stray-files", StrayFiles},
        {"check-tools", CheckTools},
        {"strace-figures", StraceFigures},
        {"gluster-log", GlusterLog}};
    for (const auto& [name, subcommand] : others) {
      if (command == name) return subcommand(arguments);
    }
    std::cerr << "usage: call_driver run|check-registry|check-adverts|check-mail|check-log|calls|"
                 "records|caller-number|landed|relink|stray-files|check-tools|strace-figures|"
                 "gluster-log ... "
                 "(see the source's opening)\n";
    return 2;
  } catch (const std::exception& error) {
    // Catches bad usage, unreadable files and numbers that do not parse alike. Status 2 keeps them
    // apart from 1, with which a check says that it ran and found faults.
    std::cerr << "call_driver: " << error.what() << "\n";
    return 2;
  }
}
