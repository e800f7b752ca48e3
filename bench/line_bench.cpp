// Bytes per second through the caller's line in the pieces the door sends (1 to 80 bytes),
// over a pipe (stdio) and a socket pair (socket:), against plain write() of the same
// pieces; a reader thread drains the far end. The driver never blocks: what the line does
// not take at once is waited for in poll(), as the door's kit does.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "serial/line_driver.hpp"

namespace {

using hgp::serial::LineDriver;

// Reads the far end until it closes.
class Drain {
 public:
  explicit Drain(int descriptor)
      : thread_([descriptor] {
          char buffer[65536];
          while (read(descriptor, buffer, sizeof buffer) > 0) {
          }
        }) {}
  void Join() { thread_.join(); }

 private:
  std::thread thread_;
};

enum class Carrier { kPipe, kSocketPair };
enum class Writer { kDriver, kPlainWrite };

void BM_Send(benchmark::State& state, Carrier carrier, Writer writer) {
  signal(SIGPIPE, SIG_IGN);
  int near_end, far_end, idle_input[2];
  if (carrier == Carrier::kPipe) {
    int ends[2];
    if (pipe(ends) != 0) state.SkipWithError("pipe");
    far_end = ends[0];
    near_end = ends[1];
  } else {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) state.SkipWithError("socketpair");
    near_end = ends[0];
    far_end = ends[1];
  }
  if (pipe(idle_input) != 0) state.SkipWithError("pipe");  // the caller types nothing
  std::unique_ptr<LineDriver> line =
      carrier == Carrier::kPipe
          ? hgp::serial::MakeStdioLine(idle_input[0], near_end)
          : hgp::serial::MakeSocketLine(near_end, hgp::serial::HandleOwnership::kBorrowed);
  Drain drain(far_end);

  const std::string piece(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    if (writer == Writer::kDriver) {
      line->Send(piece);
      // What the line does not take at once, the door waits for as here.
      while (line->Unsent() > 0) {
        pollfd watched{line->OutputWaitDescriptor(), POLLOUT, 0};
        poll(&watched, 1, 1000);
        line->ContinueSending();
      }
    } else {
      benchmark::DoNotOptimize(write(near_end, piece.data(), piece.size()));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  if (line->CarrierLost()) state.SkipWithError("carrier lost");

  line.reset();
  close(near_end);  // the drain sees end of file
  drain.Join();
  close(far_end);
  close(idle_input[0]);
  close(idle_input[1]);
}

#define PIECES Arg(1)->Arg(8)->Arg(40)->Arg(80)
BENCHMARK_CAPTURE(BM_Send, stdio_pipe_driver, Carrier::kPipe, Writer::kDriver)->PIECES;
BENCHMARK_CAPTURE(BM_Send, stdio_pipe_write, Carrier::kPipe, Writer::kPlainWrite)->PIECES;
BENCHMARK_CAPTURE(BM_Send, socket_driver, Carrier::kSocketPair, Writer::kDriver)->PIECES;
BENCHMARK_CAPTURE(BM_Send, socket_write, Carrier::kSocketPair, Writer::kPlainWrite)->PIECES;

}  // namespace

BENCHMARK_MAIN();
