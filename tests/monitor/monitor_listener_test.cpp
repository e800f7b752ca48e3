// The call's side of the monitors on real sockets: where it listens and who may reach
// it, what a monitor is told and may type, the shell run at a monitor, and a monitor
// that stops reading, which must cost the door nothing beyond a bounded queue.
#include "monitor/monitor_listener.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "monitor/monitor_paths.hpp"
#include "platform/os/linux_clock.hpp"
#include "support/monitor/monitor_peer.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::monitor {
namespace {

namespace fs = std::filesystem;
using monitor::MessageType;
using monitor::Purpose;
using ::testing::HasSubstr;
using testing::MonitorPeer;
using Steady = std::chrono::steady_clock;

// Stands for somebody else, so it must not be the user running the tests. Both places that use it
// are guarded by a check for root, because changing a file's owner or one's own identity needs
// that privilege. The expected messages spell the number out as text and must change along with
// it.
constexpr uid_t kOtherUser = 65534;

// Sets an environment variable for the length of a test.
class ScopedVariable {
 public:
  // Keeps the pointer and not a copy of the name, so the name must outlive the object; string
  // literals do.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied at once, because the setenv that follows may invalidate what getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again, not left behind as an empty one. Nested
  // objects for the same name unwind in reverse order, each putting back what it found.
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Everything runs in one thread: the listener makes progress only while a test steps it, and its
// time comes from now_. Timeouts can therefore be crossed by adding to a number, while real time
// is spent only on letting bytes through the sockets.
class MonitorListenerTest : public ::testing::Test {
 protected:
  // Both variables point into fresh directories before any listener is opened, so the real
  // directories of the user running the tests are not touched.
  MonitorListenerTest()
      : runtime_variable_("XDG_RUNTIME_DIR", runtime_.str()),
        temporary_variable_("TMPDIR", temporary_.str()) {}

  // The callbacks capture the fixture, so a listener made from these options must not outlive the
  // test. The tests hold theirs in local variables, which go before the fixture does.
  MonitorListener::Options Options(monitor::SocketSetting setting = {}) {
    MonitorListener::Options options;
    options.setting = std::move(setting);
    options.node_directory = "/sbbs/node2";
    options.describe = [](monitor::CallInfo& info) {
      info.caller_name = "Jane Doe";
      info.seconds_left = 3599;
    };
    options.tell = [this](const std::string& note) { notes_.push_back(note); };
    // Hands out the test's own time, which stands still until Step or a test moves it.
    options.milliseconds = [this] { return now_; };
    return options;
  }
  std::unique_ptr<MonitorListener> Open(monitor::SocketSetting setting = {}) {
    return MonitorListener::Open(screen_, Options(std::move(setting)));
  }

  // Serves the listener as the door's waits do, for a little real time, with the
  // door's clock moved on by a frame's interval first.
  void Step(MonitorListener& listener, int real_milliseconds = 5) {
    // Moving the clock by one whole interval lets a new frame fall due in every step, however
    // short the step is in real time.
    now_ += FramePacer::kDefaultIntervalMilliseconds;
    const auto end = Steady::now() + std::chrono::milliseconds(real_milliseconds);
    for (;;) {
      // Frame comes before the check of the time left, so even a step whose real time is already
      // used up runs it once.
      const int due = listener.Frame();
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count();
      if (left <= 0) break;
      // Built anew on each pass, since peers may have come or gone in the last one. Serve gets the
      // same vector back, with the events poll has filled in.
      std::vector<pollfd> watched;
      listener.AddSources(watched);
      // A negative value from Frame sets no limit of its own, so poll may take all the time left.
      // Otherwise the shorter of the two counts: with 3 ms left and a frame due in 10, poll waits
      // 3.
      const int wait = due < 0 ? static_cast<int>(left) : std::min(due, static_cast<int>(left));
      if (poll(watched.data(), watched.size(), wait) > 0) listener.Serve(watched);
    }
  }
  // Steps until `done` holds for the peer, reading what it is sent between steps.
  bool Exchange(MonitorListener& listener, MonitorPeer& peer,
                const std::function<bool(const MonitorPeer&)>& done) {
    // At 5 ms a step this gives up after about a second and returns false, so a condition that is
    // not met fails the test and does not hang it. The condition is first looked at after one
    // step, not before.
    for (int step = 0; step < 200; ++step) {
      Step(listener);
      peer.ReadAvailable();
      if (done(peer)) return true;
    }
    return false;
  }
  // Steps until the door lets the peer go: the door's greeting line, and the messages
  // after it in the peer.
  std::optional<std::string> ReadToClose(MonitorListener& listener, MonitorPeer& peer) {
    // Stays empty if the door closes without a greeting, which callers can tell from an empty
    // line.
    std::optional<std::string> line;
    for (int step = 0; step < 200 && !peer.closed(); ++step) {
      Step(listener);
      // The greeting must be taken off the stream before ReadAvailable is called, as what follows
      // it is messages and not text. The zero wait matters as well: the listener can answer only
      // when this same thread steps it.
      if (!line) line = peer.ReadLine(std::chrono::milliseconds(0));
      if (line) peer.ReadAvailable();
    }
    return line;
  }
  // A monitor attached and shown the whole screen.
  std::unique_ptr<MonitorPeer> Attach(MonitorListener& listener, bool can_run_shell = false) {
    // Connecting and greeting work before the listener has run at all, because the kernel holds
    // the connection and its bytes until a later step picks them up.
    auto peer = std::make_unique<MonitorPeer>(listener.path());
    peer->Greet(Purpose::kAttach, can_run_shell);
    for (int step = 0; step < 200 && !peer->ReadLine(std::chrono::milliseconds(0)); ++step) {
      Step(listener);
    }
    // An EXPECT and not an ASSERT, since an ASSERT can return only from a function without a
    // result. The peer is handed back even if the whole frame did not come.
    EXPECT_TRUE(
        Exchange(listener, *peer, [](const MonitorPeer& p) { return p.whole_frames() > 0; }));
    return peer;
  }

  // The order of these members matters. The constructor reads the directories' paths to set the
  // variables, so the directories come first; at the end the variables are restored before the
  // directories go.
  testing::TempDirectory runtime_;
  testing::TempDirectory temporary_;
  ScopedVariable runtime_variable_;
  ScopedVariable temporary_variable_;
  platform::LocalScreen screen_;
  int64_t now_ = 1000;
  // Collects what the listener reports through the tell callback, in order, for the tests to
  // check.
  std::vector<std::string> notes_;
};

// Uses lstat, so a symbolic link is described itself and not what it points to. For a path that
// does not exist the zeroed status stays as it is and the mode comes back as 0.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_mode;
}

// The cursor counts too: two screens with equal cells differ if only the cursor has moved.
bool SameScreens(const platform::LocalScreen& left, const platform::LocalScreen& right) {
  return left.Dump() == right.Dump() && left.At(25, 80) == right.At(25, 80) &&
         left.cursor_row() == right.cursor_row() && left.cursor_column() == right.cursor_column();
}

TEST_F(MonitorListenerTest, ListensPrivatelyNamedForItsNodeAndRemovesItsSocket) {
  std::string path;
  {
    std::unique_ptr<MonitorListener> listener = Open();
    ASSERT_TRUE(listener);
    const fs::path directory = runtime_.path() / "haggleport";
    path = listener->path();
    // The name is made of the process id and the node directory, whose leading slash is dropped
    // and whose inner slash becomes an underscore. For process 4711 and "/sbbs/node2" it is
    // "4711-sbbs_node2.sock".
    EXPECT_EQ(path, (directory / (std::to_string(getpid()) + "-sbbs_node2.sock")).string());
    // The mask 07777 takes in the set-id and sticky bits as well, so the mode has to be exactly
    // 0700 with nothing extra.
    EXPECT_EQ(ModeOf(directory) & 07777, 0700u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_EQ(ModeOf(path) & 07777, 0600u);
    listener->Close("sysop hang-up");
    EXPECT_FALSE(fs::exists(path));
    // A second Close must do no harm, since the destructor runs after an explicit Close too.
    listener->Close("twice");
  }
  // Without a runtime directory of the user's own, the temporary directory's.
  ScopedVariable no_runtime("XDG_RUNTIME_DIR", "/nonexistent");
  {
    std::unique_ptr<MonitorListener> listener = Open();
    ASSERT_TRUE(listener);
    // This directory's name carries the effective user id, which the one under the runtime
    // directory does without: a temporary directory is commonly shared between users.
    const fs::path directory = temporary_.path() / ("haggleport-" + std::to_string(geteuid()));
    EXPECT_EQ(fs::path(listener->path()).parent_path(), directory);
    EXPECT_EQ(ModeOf(directory) & 07777, 0700u);
    path = listener->path();
  }
  EXPECT_FALSE(fs::exists(path)) << "the destructor removes it too";
  // Being told not to listen is a setting and not a failure, so the result is a null pointer and
  // no exception.
  EXPECT_EQ(Open(monitor::SocketSetting{monitor::SocketSetting::Kind::kNone, {}}), nullptr);
}

// Each case plants one unfit thing where the listener's directory would be. Opening must throw,
// naming both the reason and the path, and must not repair, replace or remove what it found.
TEST_F(MonitorListenerTest, ADirectoryItCannotTrustIsRefusedAndLeftAlone) {
  const fs::path directory = runtime_.path() / "haggleport";
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;
    bool needs_root;
  };
  const Case cases[] = {
      {"planted by another user",
       [&] {
         fs::create_directory(directory);
         // The mode is set to what the listener wants, which leaves the owner as the only possible
         // ground for refusal. An explicit chmod is needed because the umask affects what
         // create_directory makes.
         chmod(directory.c_str(), 0700);
         ASSERT_EQ(chown(directory.c_str(), kOtherUser, kOtherUser), 0);
       },
       "belongs to user 65534", true},
      {"open to others",
       [&] {
         fs::create_directory(directory);
         chmod(directory.c_str(), 0755);
       },
       "others may use it", false},
      {"a link to a private directory",
       [&] {
         fs::create_directory(runtime_.path() / "elsewhere");
         // The target is a private directory of the right user, so the link itself is all there is
         // to object to.
         chmod((runtime_.path() / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(runtime_.path() / "elsewhere", directory);
       },
       "symbolic link", false},
      {"a file", [&] { std::ofstream(directory) << "x"; }, "not a directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    std::error_code ignored;
    // Clears what the case before planted. For a symbolic link this removes the link and not the
    // directory behind it.
    fs::remove_all(directory, ignored);
    c.plant();
    // Taken after planting and compared after the refusal, to show that the listener did not
    // quietly change the mode to one it accepts.
    const mode_t before = ModeOf(directory);
    try {
      Open();
      ADD_FAILURE() << "listened in it";
    } catch (const std::runtime_error& refused) {
      EXPECT_THAT(refused.what(), HasSubstr(c.reason));
      EXPECT_THAT(refused.what(), HasSubstr(directory.string()));
    }
    EXPECT_EQ(ModeOf(directory), before) << "left as it was found";
    // Asks about the entry itself, without following a link.
    EXPECT_TRUE(fs::exists(fs::symlink_status(directory)));
  }
}

// The listener has to tell an abandoned socket from a live one and from an ordinary file at the
// same path. The last check is about length: "/tmp/" and 120 letters make 125 characters, while a
// socket address on Linux has room for 108 bytes.
TEST_F(MonitorListenerTest, ASocketLeftByADeadDoorIsTakenOverButNothingElseIs) {
  const std::string path = (runtime_.path() / "call.sock").string();
  const monitor::SocketSetting setting{monitor::SocketSetting::Kind::kPath, path};
  // A socket nobody listens on any more.
  {
    const int dead = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound socket does not remove its file, so a socket stays behind at the path with
    // nobody to answer it, as after a crash.
    close(dead);
  }
  std::unique_ptr<MonitorListener> first = Open(setting);
  ASSERT_TRUE(first);
  EXPECT_EQ(ModeOf(path) & 07777, 0600u);
  // A door listening there still: refused, and still listening.
  EXPECT_THROW(Open(setting), std::runtime_error);
  // Connecting succeeds without a step, since the kernel completes it for a listening socket. It
  // shows that the refused attempt did not take away the first listener's file.
  EXPECT_NO_THROW(MonitorPeer{path});
  // Frees the path first; otherwise the text would not go into a plain file of its own.
  first.reset();
  // A file that is no socket is never removed.
  std::ofstream(path) << "keep me";
  EXPECT_THROW(Open(setting), std::runtime_error);
  EXPECT_EQ(testing::ReadFileBytes(path), "keep me");
  // A path too long for a socket.
  EXPECT_THROW(Open({monitor::SocketSetting::Kind::kPath, "/tmp/" + std::string(120, 'x')}),
               std::runtime_error);
}

// In a child: becomes `user`, keeping only the power to pass file permissions (so that
// it can reach the socket at all), connects, greets and reads. Exits 0 when the door
// closed the connection without sending a byte, 1 when it sent something, 2 when it
// could not connect, 3 when it could not become the user.
[[noreturn]] void TryAsAnotherUser(const std::string& path, uid_t user) {
  // Version 3 of this interface spreads the capabilities over two 32-bit words, hence the array of
  // two. CAP_DAC_OVERRIDE lies in the first word, and the 0 in the header means the calling
  // thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
  // The order is essential. Groups and group id must change while the process is still root, as
  // setuid gives up the right to do so. PR_SET_KEEPCAPS has to come before setuid, or the
  // permitted capabilities would be lost with it; the effective ones are cleared even so, and
  // capset raises the one that is needed.
  if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
      setuid(user) != 0 || syscall(SYS_capset, &header, data) != 0 || getuid() != user) {
    // _exit skips destructors and exit handlers. The child holds copies of the parent's fixture
    // and listener, and cleaning those up here would delete the parent's directories and socket.
    _exit(3);
  }
  try {
    MonitorPeer peer(path);
    peer.Greet(Purpose::kAttach, true);
    peer.ReadToEnd(std::chrono::milliseconds(5000));
    // Both conditions are needed: hearing nothing for five seconds on a connection that stays open
    // also counts as a failure, with status 1.
    _exit(peer.closed() && peer.bytes_read() == 0 ? 0 : 1);
  } catch (...) {
    _exit(2);
  }
}

TEST_F(MonitorListenerTest, APeerOfAnotherUserIsLetGoBeforeItSeesAByte) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  std::unique_ptr<MonitorListener> listener = Open();
  ASSERT_TRUE(listener);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) TryAsAnotherUser(listener->path(), kOtherUser);
  int status = 0;
  // The parent has to keep serving while the child runs, so it asks without blocking; waitpid
  // returns 0 as long as the child is alive. 2000 steps of 5 ms allow about ten seconds, longer
  // than the child's own limit of five.
  for (int step = 0; step < 2000 && waitpid(child, &status, WNOHANG) == 0; ++step) Step(*listener);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot keep CAP_DAC_OVERRIDE as another user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it was sent bytes; 2: it could not connect";
  EXPECT_EQ(listener->attached(), 0);
  // The refusal is reported exactly once. The listing that follows shows that the listener goes on
  // answering after it.
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_THAT(notes_[0], HasSubstr("from user 65534"));
  // The door's own user (root here) is answered.
  MonitorPeer own(listener->path());
  own.Greet(Purpose::kList);
  EXPECT_EQ(ReadToClose(*listener, own), "HGPMON 1 ok");
  ASSERT_FALSE(own.messages().empty());
  EXPECT_EQ(own.messages()[0].type, MessageType::kInfo);
}

TEST_F(MonitorListenerTest, GreetingsListingAndRefusals) {
  std::unique_ptr<MonitorListener> listener = Open();
  ASSERT_TRUE(listener);
  struct Case {
    const char* name;
    std::string greeting;
    std::string answer;
    bool described;
  };
  const Case cases[] = {
      {"a listing", "HGPMON 1 list\n", "HGPMON 1 ok", true},
      {"another version", "HGPMON 2 attach shell\n",
       "HGPMON 1 refused " + monitor::VersionRefusal(2), false},
      {"not a monitor", "GET / HTTP/1.0\n", "HGPMON 1 refused that is not a monitor's greeting",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now_ += 2000;
    MonitorPeer peer(listener->path());
    peer.SendLine(c.greeting);
    EXPECT_EQ(ReadToClose(*listener, peer), c.answer);
    // Holds for the accepted listing as well: it gets its one message and is then let go, unlike a
    // monitor that attaches.
    EXPECT_TRUE(peer.closed()) << "the door lets it go";
    ASSERT_EQ(peer.messages().size(), c.described ? 1u : 0u);
    if (!c.described) continue;
    const std::optional<monitor::CallInfo> info =
        monitor::DecodeCallInfo(peer.messages()[0].payload);
    ASSERT_TRUE(info);
    // The name and the 3599 seconds come from the describe callback, while the process id and the
    // node directory are not set there and must be filled in by the listener.
    EXPECT_EQ(*info, (monitor::CallInfo{getpid(), 3599, 2, "/sbbs/node2", "Jane Doe"}));
  }
  // One that never greets is let go after its five seconds.
  MonitorPeer silent(listener->path());
  // Lets the listener take the connection before the clock jumps, so that the time allowed for a
  // greeting starts before the jump and has run out after it.
  Step(*listener);
  now_ += MonitorListener::kGreetingMilliseconds;
  for (int step = 0; step < 100 && !silent.closed(); ++step) {
    Step(*listener);
    silent.ReadAvailable();
  }
  EXPECT_TRUE(silent.closed());
  // The silent peer gets no refusal line either, only the close.
  EXPECT_EQ(silent.bytes_read(), 0u);
}

TEST_F(MonitorListenerTest, MonitorsSeeEveryCellAndTheFirstOneTypes) {
  // Written before the listener exists, so these cells can reach a monitor only through the whole
  // screen it gets on attaching.
  screen_.WriteAt("Jane Doe", 25, 2, 0x1B);
  screen_.SetCursor(5, 7);
  std::unique_ptr<MonitorListener> listener = Open();
  std::unique_ptr<MonitorPeer> first = Attach(*listener);
  std::unique_ptr<MonitorPeer> second = Attach(*listener);
  ASSERT_TRUE(Exchange(*listener, *first,
                       [](const MonitorPeer& p) { return p.role() && p.role()->attached == 2; }));
  EXPECT_EQ(*first->role(), (monitor::Role{true, 1, 1, 2}));
  // Needs no further step: what the door sent to the second monitor while the first was being
  // served is waiting in its socket.
  second->ReadAvailable();
  EXPECT_EQ(*second->role(), (monitor::Role{false, 2, 1, 2}));
  EXPECT_TRUE(SameScreens(first->screen(), screen_));
  EXPECT_TRUE(SameScreens(second->screen(), screen_));

  // A change reaches both, as changes only.
  screen_.WriteAt("59 min.", 25, 73, 0x1B);
  for (MonitorPeer* peer : {first.get(), second.get()}) {
    ASSERT_TRUE(Exchange(*listener, *peer,
                         [&](const MonitorPeer& p) { return SameScreens(p.screen(), screen_); }));
    // The count is still the one from attaching, so the new text came in a frame of changes.
    EXPECT_EQ(peer->whole_frames(), 1);
  }

  // The watcher's keys are dropped; the typist's come as the console's would.
  platform::LocalKeyboard& keyboard = listener->keyboard();
  second->SendKeys("x");
  Step(*listener, 20);
  EXPECT_FALSE(keyboard.KeyWaiting());
  // The literal is split because a hex escape takes in every hex digit after it: "\x1bc" would be
  // read as one number and not as ESC and the letter c.
  first->SendKeys(
      "\x1b"
      "c"
      "A");
  Step(*listener, 20);
  pollfd flag{keyboard.WaitDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&flag, 1, 0), 1) << "readable once keys have come";
  EXPECT_TRUE(keyboard.AltHeld());
  // Keys without a character of their own come back as negative scan codes, and 46 is the scan
  // code of the C key.
  EXPECT_EQ(keyboard.BiosReadKey(), -46);  // Alt-C
  EXPECT_EQ(keyboard.ReadKeyText(), "A");
  EXPECT_EQ(poll(&flag, 1, 0), 0) << "not once they have been looked at";

  // The typist leaves: the watcher types now, and is told so.
  first.reset();
  ASSERT_TRUE(Exchange(*listener, *second,
                       [](const MonitorPeer& p) { return p.role() && p.role()->you_type; }));
  // The second monitor keeps its number 2 although it is now alone; the typist's number changes
  // from 1 to 2 and the count of monitors from 2 to 1.
  EXPECT_EQ(*second->role(), (monitor::Role{true, 2, 2, 1}));
  second->SendKeys("y");
  Step(*listener, 20);
  EXPECT_EQ(keyboard.ReadKeyText(), "y");

  listener->Close("sysop hang-up");
  // No step follows Close, so Close itself must have sent the farewell before it let the
  // connection go.
  ASSERT_TRUE(second->ReadToEnd());
  ASSERT_FALSE(second->messages().empty());
  EXPECT_EQ(second->messages().back(), (monitor::Message{MessageType::kBye, "sysop hang-up"}));
}

TEST_F(MonitorListenerTest, TheTypistsKeysComeInPiecesAsTheConsolesWould) {
  std::unique_ptr<MonitorListener> listener = Open();
  std::unique_ptr<MonitorPeer> typist = Attach(*listener);
  platform::LocalKeyboard& keyboard = listener->keyboard();
  // Long after the last key, a cursor key in two pieces 20 ms apart is still one key.
  now_ += 60000;
  typist->SendKeys("\x1b");
  // However long the step lasts in real time, the keyboard's clock moves on by one frame interval
  // only, which must stay below the time allowed for an unfinished escape sequence.
  Step(*listener, 20);
  pollfd flag{keyboard.WaitDescriptor(), POLLIN, 0};
  EXPECT_EQ(poll(&flag, 1, 0), 1) << "the door wakes to see a key has begun";
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.KeyUnfinished()) << "the door's wait must come back for the rest";
  typist->SendKeys("[A");
  Step(*listener, 20);
  // ESC [ A is what a terminal sends for the up arrow. The pieces have to be joined into one key,
  // and nothing may be left over.
  EXPECT_EQ(keyboard.BiosReadKey(), -platform::scan::kUp);
  EXPECT_FALSE(keyboard.KeyWaiting());
  // ESC alone is the ESC key once its time is up.
  typist->SendKeys("\x1b");
  Step(*listener, 20);
  EXPECT_FALSE(keyboard.KeyWaiting());
  now_ += platform::KeyDecoder::kEscapeTimeoutMilliseconds;
  // There is no step after the clock moves, so the keyboard has to notice for itself, when asked
  // for a key, that the time is up.
  EXPECT_EQ(keyboard.BiosReadKey(), 27);
}

// A frame here holds 23 runs of 3 + 160 bytes and a head of 3, or 3752 bytes. Over 400 rounds that
// makes about 1.5 MB for a monitor that reads none of it, so the door must at some point stop
// queueing changes and send a whole screen later.
TEST_F(MonitorListenerTest, AMonitorThatStopsReadingCostsABoundedQueueAndCatchesUpWhole) {
  std::unique_ptr<MonitorListener> listener = Open();
  std::unique_ptr<MonitorPeer> stalled = Attach(*listener);
  std::unique_ptr<MonitorPeer> reading = Attach(*listener);
  size_t most_queued = 0;
  int64_t slowest_step_ms = 0;
  // A busy screen: every frame a fresh whole screen's worth of changes.
  for (int round = 0; round < 400; ++round) {
    for (int row = 1; row <= 23; ++row) {
      // The letter moves on by one each round, from B to C in row 1 at the start, so every cell of
      // these rows differs from the round before and must be sent again.
      screen_.WriteAt(std::string(80, static_cast<char>('A' + (round + row) % 26)), row, 1,
                      static_cast<uint8_t>(round));
    }
    const auto before = Steady::now();
    Step(*listener, 1);
    slowest_step_ms = std::max<int64_t>(
        slowest_step_ms,
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - before).count());
    // Only this peer is drained. The stalled one shares the listener, so any blocking write to it
    // would hold up this one too.
    reading->ReadAvailable();
    most_queued = std::max(most_queued, listener->QueuedBytes());
  }
  EXPECT_LE(most_queued, MonitorListener::kMostHeldBytes) << "the stalled monitor's queue";
  // The lower bound guards the test itself: without it, a queue that hardly filled would pass the
  // check above and prove nothing.
  EXPECT_GT(most_queued, MonitorListener::kMostQueuedBytes / 2) << "it did fill";
  // A step that waited on the stalled monitor would wait for ever.
  EXPECT_LT(slowest_step_ms, 1000) << "no step waited on the stalled monitor";
  ASSERT_TRUE(Exchange(*listener, *reading,
                       [&](const MonitorPeer& p) { return SameScreens(p.screen(), screen_); }));
  EXPECT_EQ(reading->whole_frames(), 1) << "the reading monitor lost no frame";
  // The stalled one reads at last: what was queued, then a whole screen.
  ASSERT_TRUE(Exchange(*listener, *stalled, [&](const MonitorPeer& p) {
    // One whole frame came on attaching and the second after the backlog. Changes alone could not
    // bring this copy level once some had been left out.
    return p.whole_frames() == 2 && SameScreens(p.screen(), screen_);
  }));
  EXPECT_EQ(stalled->messages().back().type, MessageType::kFrame);
  EXPECT_EQ(listener->QueuedBytes(), 0u);
}

TEST_F(MonitorListenerTest, TheShellRunsAtTheTypingMonitorAndEndsWithIt) {
  std::unique_ptr<MonitorListener> listener = Open();
  platform::Shell& shell = listener->shell();
  EXPECT_FALSE(shell.Available()) << "no monitor";
  std::unique_ptr<MonitorPeer> plain = Attach(*listener, false);
  EXPECT_FALSE(shell.Available()) << "a monitor with no terminal for a shell";
  plain.reset();
  // Gives the listener time to notice that the plain monitor has gone. Only then can the next one
  // to attach be the typist, on whose terminal the shell depends.
  for (int step = 0; step < 10; ++step) Step(*listener);
  std::unique_ptr<MonitorPeer> peer = Attach(*listener, true);
  ASSERT_TRUE(shell.Available());

  // No step follows, so the monitor has not seen this text when the shell starts. Start must send
  // it ahead of the start message, after which nothing is to be drawn.
  screen_.WriteAt("Type EXIT to return to door", 3, 1, 7);
  ASSERT_TRUE(shell.Start(screen_));
  EXPECT_TRUE(shell.Running());
  EXPECT_FALSE(shell.Available()) << "one shell at a time";
  ASSERT_TRUE(Exchange(*listener, *peer, [](const MonitorPeer& p) {
    return !p.messages().empty() && p.messages().back().type == MessageType::kShellStart;
  }));
  EXPECT_EQ(peer->messages().back().payload, fs::current_path().string());
  EXPECT_TRUE(SameScreens(peer->screen(), screen_)) << "the note is on its screen first";
  pollfd ended{shell.WaitDescriptor(), POLLIN, 0};
  // The descriptor stays quiet while the shell runs, so the door can sleep on it until the end is
  // reported.
  EXPECT_EQ(poll(&ended, 1, 0), 0);
  peer->Send(MessageType::kShellEnded);
  for (int step = 0; step < 100 && shell.Running(); ++step) Step(*listener);
  EXPECT_FALSE(shell.Running());
  EXPECT_EQ(poll(&ended, 1, 0), 1) << "the door's wait hears of it";

  // A shell whose monitor goes away has ended; one the call stops is told to stop.
  ASSERT_TRUE(shell.Start(screen_));
  peer.reset();
  for (int step = 0; step < 100 && shell.Running(); ++step) Step(*listener);
  EXPECT_FALSE(shell.Running());
  peer = Attach(*listener, true);
  ASSERT_TRUE(shell.Start(screen_));
  shell.Stop();
  // True at once, without a step: the call does not wait for the monitor, which gets its message
  // in the exchange below.
  EXPECT_FALSE(shell.Running());
  ASSERT_TRUE(Exchange(*listener, *peer, [](const MonitorPeer& p) {
    return p.messages().back().type == MessageType::kShellStop;
  }));
}

TEST_F(MonitorListenerTest, InTheDoorsWaitOnlyAKeyEndsTheSleep) {
  // The fixture's clock would stand still here, as nothing calls Step. Clearing the callback makes
  // the listener keep real time.
  std::unique_ptr<MonitorListener> listener = MonitorListener::Open(screen_, [this] {
    MonitorListener::Options options = Options();
    options.milliseconds = {};  // the real steady clock, as in the door
    return options;
  }());
  platform::LinuxClock clock;
  // From here on the listener is served inside Wait. Its sockets are not among the sources passed
  // to Wait, which are the keyboard's alone, so traffic from monitors is handled without ending
  // the sleep.
  clock.AddCompanion(*listener);
  std::vector<platform::WaitSource> keys;
  listener->keyboard().AddWaitSources(keys);
  struct Case {
    const char* name;
    Purpose purpose;
    std::string keys;
    bool ends_early;
  };
  const Case cases[] = {
      {"a listing is answered while the door sleeps on", Purpose::kList, "", false},
      {"a monitor attaching and its frame", Purpose::kAttach, "", false},
      {"a key", Purpose::kAttach, "q", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorPeer peer(listener->path());
    peer.Greet(c.purpose);
    // Greeting and key are sent before the wait begins and lie in the socket until the listener is
    // served during it.
    if (!c.keys.empty()) peer.SendKeys(c.keys);
    const auto start = Steady::now();
    clock.Wait(keys, 9);  // about half a second
    const auto slept = Steady::now() - start;
    if (c.ends_early) {
      // The limits of 300 and 400 ms stand on either side of a gap, so a somewhat slow or early
      // wakeup does not turn one outcome into the other.
      EXPECT_LT(slept, std::chrono::milliseconds(300));
      EXPECT_EQ(listener->keyboard().ReadKeyText(), c.keys);
    } else {
      EXPECT_GT(slept, std::chrono::milliseconds(400));
    }
    EXPECT_TRUE(peer.ReadLine(std::chrono::milliseconds(0))) << "served during the sleep";
  }
}

// Root's listing looks in every user's temporary directory, haggleport-UID, and in
// nothing else that merely shares the prefix.
TEST(MonitorPaths, RootListsEveryUsersTemporaryDirectoryAndNothingElse) {
  testing::TempDirectory temporary;
  for (const char* directory :
       {"haggleport-0", "haggleport-1000", "haggleport-old", "haggleport-"}) {
    std::filesystem::create_directory(temporary.path() / directory);
  }
  // The name alone decides. This plain file is expected in the list because a number follows the
  // prefix, whereas "old", "fixed" and an empty ending keep the others out.
  temporary.Write("haggleport-2000", "a file, not a directory");
  temporary.Write("haggleport-fixed", "a program someone left here");
  const monitor::Places places{"", temporary.str(), 0};
  std::vector<std::string> listed;
  for (const std::string& directory : monitor::ListingDirectories(places)) {
    // The listing may name places outside the test's directory, depending on the machine, so only
    // those below it are compared.
    if (directory.starts_with(temporary.str())) listed.push_back(directory);
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_THAT(listed, ::testing::ElementsAre(temporary.str() + "/haggleport-0",
                                             temporary.str() + "/haggleport-1000",
                                             temporary.str() + "/haggleport-2000"));
}

}  // namespace
}  // namespace hgp::monitor
