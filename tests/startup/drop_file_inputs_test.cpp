// The drop-file fuzz target's kept inputs and the real drop files, replayed through the
// target's own checks on every test run: a check that fails ends the test program.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_directory.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

TEST(DropFileFuzzInputs, TakeEveryKeptInputThroughTheStartAndTheClock) {
  int replayed = 0;
  for (const fs::path& directory : {fs::path(HGP_SOURCE_DIR) / "tests" / "fuzz" / "drop_file",
                                    fs::path(HGP_CORPUS_DIR) / "dropfiles"}) {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = hgp::testing::ReadFileBytes(entry.path());
      EXPECT_EQ(
          LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++replayed;
    }
  }
  EXPECT_GE(replayed, 3) << "the kept inputs are there";
}

}  // namespace
