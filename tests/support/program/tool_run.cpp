/*
 * Runs the program as a child whose output goes to temporary files, read back once it has ended,
 * and makes homes for it to work on. With files in place of pipes, a tool that writes a lot cannot
 * block on a full pipe while the parent only polls for its exit. MakeDemoHome uses RunTool for its
 * first step and throws if that fails.
 */
#include "support/program/tool_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/text/text.hpp"

namespace hgp::testing {

namespace {

// The child wrote through duplicates of this descriptor, which share its offset, so reading must
// first go back to the start.
std::string ReadAll(int descriptor) {
  std::string bytes;
  char buffer[65536];
  ::lseek(descriptor, 0, SEEK_SET);
  for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// The name is removed at once; the file lasts until its last descriptor closes, so nothing stays
// in /tmp.
int Scratch() {
  char name[] = "/tmp/hgp-tool-output-XXXXXX";
  const int descriptor = ::mkstemp(name);
  if (descriptor < 0) throw std::runtime_error("no temporary file for the tool's output");
  ::unlink(name);
  return descriptor;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& directory) {
  const int out = Scratch();
  const int err = Scratch();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    // Failures in the child become exit statuses, 126 here and 127 for a failed exec. _exit keeps
    // it from running the test's own exit handlers.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    std::string program = HGP_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ToolRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      // A child ended by a signal leaves the status at -1, as one that ran out of time does.
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
      break;
    }
    // The killed child is reaped too, so no zombie stays, and what it wrote so far is still
    // returned.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  ::close(out);
  ::close(err);
  return run;
}

void MakeDemoHome(const TempDirectory& home) {
  const std::string path = home.str();
  const ToolRun made = RunTool({"--make-home=" + path, "--sysop=The Sysop"});
  if (made.status != 0) throw std::runtime_error("--make-home failed: " + made.err);
  const std::filesystem::path demo = std::filesystem::path(HGP_SOURCE_DIR) / "samples" / "demo";
  for (const char* directory : {"ADDS", "MESSAGES"}) {
    std::filesystem::copy(demo / directory, std::filesystem::path(path) / directory);
  }
  home.Write("HGPUSERS.INF",
             "The Sysop\r\n1\r\nHarbour Master\r\n2\r\nNet Mender\r\n3\r\nBaud Rate\r\n4\r\n");
}

void CopyHome(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  std::filesystem::copy(
      from, to,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  const std::filesystem::path config = to / "HGP-CONF.CFG";
  std::string bytes = ReadFileBytes(config);
  // The first line is the home's path: it is replaced in upper case, and the rest is kept from the
  // first CR LF on. A file without one makes substr throw.
  bytes = platform::UpperCase(to.string()) + bytes.substr(bytes.find("\r\n"));
  // Links are copied as links, so writing without removing first could go through one and change
  // the file it points to.
  std::filesystem::remove(config);
  FILE* file = std::fopen(config.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// "a\r\nb\n" gives "a\r" and "b": a final LF starts no further line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace hgp::testing
