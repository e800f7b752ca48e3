// A directory of the door's records, ADDS or MESSAGES: one small file a record, named
// from its number, which nodes create, read and remove while other nodes do the same.
// The directory is found once (without regard to case, as every path of the door), and
// its records are then used by the names its listing gives, exactly as the host spells
// them: a record costs its one read and no look of its own, and a name in another case
// no listing of its own. A record is only ever a regular file; a directory, a FIFO, a
// device or a symbolic link under a record's name is no record, and is never opened
// for what it leads to, nor removed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/files/files.hpp"

namespace hgp::platform {

class RecordDirectory {
 public:
  // `dos_directory` is a DOS-style path, as the door's configuration names it.
  RecordDirectory(Files& files, std::string_view dos_directory);

  // Every entry but the door's own temporaries (.hgp-*.tmp), handed to `visit` as the
  // listing reads it, with the kind the listing tells (kNone: not told). A temporary
  // found older than an hour is removed on the way: a door killed while it saved left
  // it there, for another node's temporary lives for milliseconds. Fails with 76 when
  // the directory is missing, and as the errno map says when it may not be read.
  void List(const std::function<void(std::string_view name, EntryKind kind)>& visit) const;

  // What a read of a record found.
  enum class Found {
    kRecord,    // a regular file with something in it
    kMissing,   // nothing has the name now: another node removed it since it was listed
    kEmpty,     // an empty file, which counts as no record (and is for removing)
    kNotAFile,  // a directory, a FIFO, a device or a symbolic link
  };
  struct Read {
    Found found = Found::kMissing;
    std::string bytes;  // of a record, as far as the limit goes
  };
  // Nothing is changed. Other failures are errors, as Files::ReadBytes's are.
  Read ReadRecord(std::string_view name, ReadLimit limit);

  // Files::CreateWhole for `name` here, spelled as given.
  Creation Create(std::string_view name, std::string_view contents);

  enum class Removal {
    kRemoved,  // it held what was expected, and is gone
    kChanged,  // it holds something else now, which is left as it is
    kGone,     // nothing had the name
  };
  // The one way a record leaves the directory: removed only while it holds `expected`
  // (the bytes a read of it gave, as far as `limit` goes), so that a record another node
  // saved under the same name since that read is never the one removed. The record is
  // first taken out of its name (renamed to a name of its own, in one step), read there,
  // and then removed, or given its name back when it holds something else; for that
  // moment other nodes find the name free and the record missing. Should another node
  // take the name in that moment, the record taken out is handed to `rehome`, which must
  // save its bytes under a name of its own choosing; it is removed only once that is done.
  Removal RemoveIfHolding(std::string_view name, std::string_view expected, ReadLimit limit,
                          const std::function<void(const std::string& bytes)>& rehome);

  // The directory's host path, as it was found.
  const std::string& host() const { return host_; }

 private:
  std::string HostPathOf(std::string_view name) const;

  Files& files_;
  std::string host_;
};

}  // namespace hgp::platform
