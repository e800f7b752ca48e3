// Where the monitor sockets of running calls live and what they are called: one private
// directory per user, one socket per call named by its process and its node, so that a
// listing can tell the nodes apart and clear away what a dead door left.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hgp::monitor {

// What --monitor-socket= says: the default place, a path, or no socket at all.
struct SocketSetting {
  enum class Kind { kDefault, kPath, kNone };
  Kind kind = Kind::kDefault;
  std::string path;  // kPath only
};
SocketSetting ParseSocketSetting(std::string_view text);

// What the places depend on, from the environment and the process.
struct Places {
  std::string runtime_directory;    // $XDG_RUNTIME_DIR, empty when unset
  std::string temporary_directory;  // $TMPDIR, else /tmp
  uid_t user = 0;                   // the effective user
  static Places OfThisProcess();
};

// The directory a call's socket goes in: $XDG_RUNTIME_DIR/haggleport when that is set,
// else haggleport-UID in the temporary directory.
std::string SocketDirectory(const Places& places);
// Every directory a listing looks in: the user's own two (the runtime and the temporary
// one, since a door started by a service may have had either), and for root every
// user's.
std::vector<std::string> ListingDirectories(const Places& places);

// Why a directory cannot hold monitor sockets, for the sysop.
struct UnusableDirectory {
  std::string reason;
  bool missing = false;  // nothing at all has that name
};

// Makes `directory` (mode 0700) when it is missing and checks that it is the user's own
// and private: a real directory, not a link, owned by `user`, open to no one else.
// Nothing when it can be used.
std::optional<UnusableDirectory> MakePrivateDirectory(const std::string& directory, uid_t user);
// The same check without making anything: the directory's owner, who must be `user`
// unless `user` is root.
std::variant<uid_t, UnusableDirectory> CheckPrivateDirectory(const std::string& directory,
                                                             uid_t user);

// The socket's name for the call of process `pid` whose drop file lies in
// `node_directory`: "PID-NODE.sock", the node's path with its slashes and anything
// unusual as "_", its end kept when it is long, so the whole path fits a unix socket.
inline constexpr size_t kLongestSocketPath = 107;  // sockaddr_un's sun_path, less its NUL
std::string SocketName(pid_t pid, std::string_view node_directory, size_t room);
// The process id a socket's name begins with; empty for a name that is no call's.
std::optional<pid_t> ProcessOfSocketName(std::string_view name);

}  // namespace hgp::monitor
