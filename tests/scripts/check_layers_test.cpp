// scripts/check-layers run on a copy of src/ and tests/ with one include planted in it:
// each way an include of a source, a test or a test's helper can go up or sideways fails
// the check, which names the planted line and no other; an include that goes down leaves
// the copy passing.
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

CheckRun CheckLayers(const fs::path& copy) {
  const std::string command = std::string(HGP_SOURCE_DIR) + "/scripts/check-layers '" +
                              (copy / "src").string() + "' '" + (copy / "tests").string() +
                              "' 2>&1";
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

// The check run on a copy of the sources and the tests with `file` (under src/ or tests/)
// added, holding `include` on its first line. The include must name a file of the copy.
CheckRun CheckWithPlanted(const std::string& file, const std::string& include) {
  testing::TempDirectory copy;
  for (const char* tree : {"src", "tests"}) {
    fs::copy(fs::path(HGP_SOURCE_DIR) / tree, copy.path() / tree, fs::copy_options::recursive);
  }
  if (!fs::exists(copy.path() / "src" / include) && !fs::exists(copy.path() / "tests" / include)) {
    ADD_FAILURE() << "the planted include " << include << " names no file";
    return {};
  }
  copy.Write(file, "#include \"" + include + "\"\n");
  return CheckLayers(copy.path());
}

struct Plant {
  const char* file;
  const char* include;
  const char* from = "";  // the layer of the file, and of what it includes
  const char* to = "";
};

TEST(Layers, AnIncludeThatGoesUpOrSidewaysFailsNamingItsLine) {
  const Plant plants[] = {
      // Inside the platform, a folder reaching one above it.
      {"src/platform/text/planted.hpp", "platform/pc/clock.hpp", "platform/text", "platform/pc"},
      {"src/platform/pc/planted.hpp", "platform/os/signals.hpp", "platform/pc", "platform/os"},
      {"src/platform/os/planted.cpp", "platform/files/files.hpp", "platform/os", "platform/files"},
      // The platform reaching what rests on it.
      {"src/platform/files/planted.cpp", "monitor/linux_console.hpp", "platform/files", "monitor"},
      {"src/platform/os/planted.cpp", "serial/line_driver.hpp", "platform/os", "serial"},
      // The kit, and everything of the door below start-up, never reaches the monitor.
      {"src/doorkit/control/planted.cpp", "monitor/monitor_listener.hpp", "doorkit/control",
       "monitor"},
      {"src/hub/planted.cpp", "monitor/sysop_seats.hpp", "hub", "monitor"},
      // The monitor rests on the platform alone.
      {"src/monitor/planted.cpp", "doorkit/control/door_kit.hpp", "monitor", "doorkit/control"},
      {"src/monitor/planted.cpp", "serial/line_driver.hpp", "monitor", "serial"},
      // Sideways and up among the door's own folders.
      {"src/adverts/planted.cpp", "mail/mail_store.hpp", "adverts", "mail"},
      {"src/doorkit/output/planted.cpp", "doorkit/control/door_kit.hpp", "doorkit/output",
       "doorkit/control"},
      {"src/call/planted.cpp", "startup/start_up.hpp", "call", "startup"},
      // A helper reaching above the layer it serves, and a test above its own layer.
      {"tests/support/doorkit/planted.hpp", "startup/kit_tables.hpp", "doorkit/control", "startup"},
      {"tests/support/platform/planted.cpp", "serial/line_driver.hpp", "platform/files", "serial"},
      {"tests/doorkit/control/planted_test.cpp", "support/call/screen_rig.hpp", "doorkit/control",
       "call"},
      {"tests/adverts/planted_test.cpp", "support/startup/whole_call.hpp", "adverts", "startup"},
      {"tests/adverts/planted_test.cpp", "mail/mail_store.hpp", "adverts", "mail"},
      {"tests/platform/text/planted_test.cpp", "support/platform/temp_directory.hpp",
       "platform/text", "platform/files"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(std::string(plant.file) + " includes " + plant.include);
    const CheckRun run = CheckWithPlanted(plant.file, plant.include);
    EXPECT_EQ(run.status, 1);
    const std::string shown = std::string(plant.file).substr(0, 4) == "src/"
                                  ? std::string(plant.file).substr(4)
                                  : std::string(plant.file);
    EXPECT_EQ(run.output, shown + ":1: " + plant.from + " includes " + plant.include + ", from " +
                              plant.to + ", which is not beneath it\n");
  }
}

TEST(Layers, ASourceOutsideEveryLayerFails) {
  const CheckRun run = CheckWithPlanted("src/platform/planted.hpp", "platform/text/text.hpp");
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("platform/planted.hpp: the folder platform has no place"));
}

TEST(Layers, AnIncludeThatGoesDownPasses) {
  const Plant plants[] = {
      {"src/platform/files/planted.cpp", "platform/os/signals.hpp"},
      {"src/platform/os/planted.cpp", "platform/pc/clock.hpp"},
      {"src/monitor/planted.cpp", "platform/files/door_error.hpp"},
      {"src/serial/planted.cpp", "platform/os/signals.hpp"},
      {"src/hub/planted.cpp", "adverts/advert_store.hpp"},
      {"src/startup/planted.cpp", "monitor/monitor_listener.hpp"},
      {"tests/doorkit/control/planted_test.cpp", "support/serial/scripted_line.hpp"},
      {"tests/hub/planted_test.cpp", "support/call/screen_rig.hpp"},
      // The built program, run from outside, is for the tests of every layer.
      {"tests/call/planted_test.cpp", "support/program/door_process.hpp"},
      {"tests/startup/planted_test.cpp", "support/startup/whole_call.hpp"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(std::string(plant.file) + " includes " + plant.include);
    const CheckRun run = CheckWithPlanted(plant.file, plant.include);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace hgp
