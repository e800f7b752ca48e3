// scripts/check-layers run on a copy of src/ with one include planted in it: each way an
// include can go up or sideways fails the check, which names the planted line and no
// other; an include that goes down leaves the copy passing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/platform/temp_directory.hpp"

namespace hgp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct CheckRun {
  int status = -1;
  std::string output;
};

CheckRun CheckLayers(const fs::path& sources) {
  const std::string command =
      std::string(HGP_SOURCE_DIR) + "/scripts/check-layers '" + sources.string() + "' 2>&1";
  CheckRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A copy of the sources with `file` (relative to src/) added, holding `include` on its
// first line.
struct PlantedCopy {
  testing::TempDirectory directory;
  fs::path sources = directory.path() / "src";
  PlantedCopy(const std::string& file, const std::string& include) {
    fs::copy(fs::path(HGP_SOURCE_DIR) / "src", sources, fs::copy_options::recursive);
    directory.Write("src/" + file, "#include \"" + include + "\"\n");
  }
};

struct Plant {
  const char* file;
  const char* include;
};

TEST(Layers, AnIncludeThatGoesUpOrSidewaysFailsNamingItsLine) {
  const Plant plants[] = {
      // Inside the platform, a folder reaching one above it.
      {"platform/text/planted.hpp", "platform/pc/clock.hpp"},
      {"platform/pc/planted.hpp", "platform/os/signals.hpp"},
      {"platform/os/planted.cpp", "platform/files/files.hpp"},
      // The platform reaching what rests on it.
      {"platform/files/planted.cpp", "monitor/linux_console.hpp"},
      {"platform/os/planted.cpp", "serial/line_driver.hpp"},
      // The kit, and everything of the door below start-up, never reaches the monitor.
      {"doorkit/control/planted.cpp", "monitor/monitor_listener.hpp"},
      {"hub/planted.cpp", "monitor/sysop_seats.hpp"},
      // The monitor rests on the platform alone.
      {"monitor/planted.cpp", "doorkit/control/door_kit.hpp"},
      {"monitor/planted.cpp", "serial/line_driver.hpp"},
      // Sideways and up among the door's own folders.
      {"adverts/planted.cpp", "mail/mail_store.hpp"},
      {"doorkit/output/planted.cpp", "doorkit/control/door_kit.hpp"},
      {"call/planted.cpp", "startup/start_up.hpp"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(std::string(plant.file) + " includes " + plant.include);
    PlantedCopy copy(plant.file, plant.include);
    ASSERT_TRUE(fs::exists(copy.sources / plant.include)) << "the planted include names no file";
    const CheckRun run = CheckLayers(copy.sources);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              std::string(plant.file) + ":1: " + fs::path(plant.file).parent_path().string() +
                  " includes " + plant.include + ", from " +
                  fs::path(plant.include).parent_path().string() + ", which is not beneath it\n");
  }
}

TEST(Layers, ASourceOutsideEveryLayerFails) {
  PlantedCopy copy("platform/planted.hpp", "platform/text/text.hpp");
  const CheckRun run = CheckLayers(copy.sources);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("platform/planted.hpp: the folder platform has no place"));
}

TEST(Layers, AnIncludeThatGoesDownPasses) {
  const Plant plants[] = {
      {"platform/files/planted.cpp", "platform/os/signals.hpp"},
      {"platform/os/planted.cpp", "platform/pc/clock.hpp"},
      {"monitor/planted.cpp", "platform/files/door_error.hpp"},
      {"serial/planted.cpp", "platform/os/signals.hpp"},
      {"hub/planted.cpp", "adverts/advert_store.hpp"},
      {"startup/planted.cpp", "monitor/monitor_listener.hpp"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(std::string(plant.file) + " includes " + plant.include);
    PlantedCopy copy(plant.file, plant.include);
    ASSERT_TRUE(fs::exists(copy.sources / plant.include)) << "the planted include names no file";
    const CheckRun run = CheckLayers(copy.sources);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace hgp
