// Bytes per second of the local emulator over the real screens of the test corpus, fed
// whole as the door feeds a screen file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "doorkit/output/emulator.hpp"
#include "platform/local_screen.hpp"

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

}  // namespace

BENCHMARK_MAIN();
