// ADDS and MESSAGES listed once for a tool: the entries named as adverts or messages, in
// rising order, the temporaries of records being saved, and whatever else is there. Only
// the names are looked at here; the records are read through the stores.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.hpp"
#include "tools/home_entries.hpp"
#include "tools/record_names.hpp"

namespace hgp::tools {

struct AdvertEntry {
  HomeEntry entry;
  AdvertName name;
};
struct MessageEntry {
  HomeEntry entry;
  MessageName name;
};

template <typename Record>
struct RecordDirectory {
  std::string path;                    // DOS-style, its separator at the end: "DoorPath\ADDS\"
  std::string listed;                  // empty when the directory was listed, else why not
  std::vector<Record> records;         // by area (or mailbox), then number
  std::vector<HomeEntry> temporaries;  // .hgp-*.tmp
  std::vector<HomeEntry> others;       // named as nothing the door reads
};

RecordDirectory<AdvertEntry> ListAdverts(const platform::Files& files, std::string_view door_path);
RecordDirectory<MessageEntry> ListMessages(const platform::Files& files,
                                           std::string_view door_path);

}  // namespace hgp::tools
