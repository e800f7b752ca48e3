// The two hosts behind TestHost, and the switch to an ordinary user for permission cases.
#include "support/platform/test_host.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "platform/files/linux_file_system.hpp"
#include "support/platform/child_process.hpp"

namespace hgp::testing {

namespace {

// Serves as user and as group number alike, in lchown, setgid and setuid.
constexpr uid_t kNobody = 65534;

void Chmod(const std::string& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod " + path);
}

}  // namespace

// Only the Linux kind makes a temporary directory and a LinuxFileSystem; for the memory kind both
// stay empty, and the root is just a path inside memory_.
TestHost::TestHost(HostKind kind) : kind_(kind) {
  if (kind_ == HostKind::kLinux) {
    temp_.emplace();
    linux_ = std::make_unique<platform::LinuxFileSystem>();
    root_ = temp_->str();
  } else {
    root_ = "/var/bbs";
    memory_.AddDirectory(root_);
  }
}

platform::FileSystem& TestHost::file_system() {
  return kind_ == HostKind::kLinux ? *linux_ : static_cast<platform::FileSystem&>(memory_);
}

void TestHost::AddDirectory(const std::string& relative) {
  if (kind_ == HostKind::kLinux) {
    std::filesystem::create_directories(HostPathOf(relative));
  } else {
    memory_.AddDirectory(HostPathOf(relative));
  }
}

void TestHost::AddFile(const std::string& relative, const std::string& bytes) {
  if (kind_ == HostKind::kLinux) {
    // Write makes the parent directories as well, so no AddDirectory has to come first here.
    temp_->Write(relative, bytes);
  } else {
    memory_.AddFile(HostPathOf(relative), bytes);
  }
}

bool TestHost::Exists(const std::string& relative) const {
  if (kind_ == HostKind::kLinux) return std::filesystem::exists(HostPathOf(relative));
  return memory_.Exists(HostPathOf(relative));
}

std::string TestHost::Contents(const std::string& relative) const {
  if (kind_ == HostKind::kLinux) return temp_->Read(relative);
  return memory_.Contents(HostPathOf(relative));
}

void TestHost::MakeReadOnly(const std::string& relative) {
  const std::string path = HostPathOf(relative);
  if (kind_ == HostKind::kLinux) {
    // A directory keeps its execute bits, so its entries can still be reached by name while none
    // can be added or removed.
    Chmod(path, std::filesystem::is_directory(path) ? 0555 : 0444);
  } else {
    memory_.SetReadOnly(path);
  }
}

void TestHost::MakeUnreadable(const std::string& relative) {
  const std::string path = HostPathOf(relative);
  if (kind_ == HostKind::kLinux) {
    Chmod(path, 0);
  } else {
    // Reading whole and opening are separate operations of the fake, so each needs its own error
    // to match mode 0000.
    memory_.InjectError(path, FileOperation::kReadFile, EACCES);
    memory_.InjectError(path, FileOperation::kOpen, EACCES);
  }
}

// Tries the change of user in a forked child, because root cannot take setuid back in the test's
// own process. The child exits with 0 only if it became nobody and may search the directory above
// root_; a failed fork or a death by signal counts as no.
bool TestHost::OrdinaryUserCanReachTree() {
  if (kind_ == HostKind::kMemory || ::geteuid() != 0) return true;
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(1);
    }
    // The tree is handed to nobody only later; its ancestors must already let others through.
    ::_exit(::access(std::filesystem::path(root_).parent_path().c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  // A signal can interrupt the wait without the child having ended, so only that error is tried
  // again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For the memory host, or when not root, the body runs in this process; under root only its int
// answer comes back through RunInChild.
int TestHost::RunAsOrdinaryUser(const std::function<int()>& body) {
  if (kind_ == HostKind::kMemory || ::geteuid() != 0) return body();
  // Hand the tree to nobody, keeping each entry's mode, so the modes the test set bind.
  std::error_code ignored;
  ::lchown(root_.c_str(), kNobody, kNobody);
  // lchown changes a symbolic link itself, and the iterator does not follow links to directories,
  // so what lies outside the tree keeps its owner.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::lchown(it->path().c_str(), kNobody, kNobody);
  }
  const int answer = RunInChild([&] {
    // The groups go first: once setuid has given up root, the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      return 255;
    }
    return body();
  });
  // 255 from the child is read as the failed change of user and does not reach the caller as an
  // answer.
  if (answer == 255) throw std::runtime_error("could not become the user nobody");
  return answer;
}

// GoogleTest puts this at the end of a parameterised test's name, so it must stay plain letters
// and differ for each kind.
std::string HostKindName(const ::testing::TestParamInfo<HostKind>& info) {
  return info.param == HostKind::kLinux ? "Linux" : "Memory";
}

}  // namespace hgp::testing
