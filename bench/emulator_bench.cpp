// Bytes per second of the local emulator over the real screens of the test corpus, fed
// whole as the door feeds a screen file, beside libvterm's parser and screen on the same
// bytes in the same run, with the ratio of the two printed at the end; and the time the
// console takes to redraw the whole local screen.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "doorkit/output/emulator.hpp"
#include "monitor/console_renderer.hpp"
#include "platform/pc/local_screen.hpp"

namespace {

namespace fs = std::filesystem;

std::string CorpusScreens() {
  std::string all;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(HGP_CORPUS_DIR) / "ansi")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".ans" && extension != ".ANS" && extension != ".avt") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return all;
}

void EmulateCorpus(benchmark::State& state) {
  static const std::string screens = CorpusScreens();
  hgp::platform::LocalScreen screen;
  hgp::doorkit::LocalEmulator emulator(screen);
  for (auto _ : state) {
    emulator.ResetEmulator();
    emulator.EmulateText(screens);
    benchmark::DoNotOptimize(screen.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(screens.size()));
  state.counters["corpus_bytes"] = static_cast<double>(screens.size());
}
BENCHMARK(EmulateCorpus);

// The same bytes through an independent terminal: libvterm's parser, state and screen,
// 80 by 23 like the emulator's window, taking the bytes as they are (8-bit).
void VtermCorpus(benchmark::State& state) {
  static const std::string screens = CorpusScreens();
  VTerm* vt = vterm_new(23, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, screens.data(), screens.size());
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(screens.size()));
}
BENCHMARK(VtermCorpus);

// Plain text only: the cost of a printed character with its wrap and scroll.
void EmulatePlainText(benchmark::State& state) {
  std::string text;
  for (int line = 0; line < 2000; ++line)
    text += "The quick brown fox jumps over the lazy dog.\r\n";
  hgp::platform::LocalScreen screen;
  hgp::doorkit::LocalEmulator emulator(screen);
  for (auto _ : state) emulator.EmulateText(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(EmulatePlainText);

// The console's full redraw of the local screen (after a resize or a cleared terminal),
// the screen holding the corpus's last picture: how dear a read of every cell is.
void ConsoleFullRedraw(benchmark::State& state) {
  hgp::platform::LocalScreen screen;
  hgp::doorkit::LocalEmulator emulator(screen);
  emulator.EmulateText(CorpusScreens());
  hgp::monitor::ConsoleRenderer renderer;
  size_t bytes = 0;
  for (auto _ : state) {
    renderer.Invalidate();
    const std::string frame = renderer.Render(screen);
    bytes = frame.size();
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ConsoleFullRedraw);

// The console report, and at the end how many times libvterm's rate the emulator's is.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so a log of the run stays plain text.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto emulator = rates_.find("EmulateCorpus");
    const auto vterm = rates_.find("VtermCorpus");
    if (emulator == rates_.end() || vterm == rates_.end() || vterm->second <= 0) return;
    std::printf("corpus: emulator %.1f MB/s, libvterm %.1f MB/s (MB = 10^6 bytes), ratio %.2f\n",
                emulator->second / 1e6, vterm->second / 1e6, emulator->second / vterm->second);
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
