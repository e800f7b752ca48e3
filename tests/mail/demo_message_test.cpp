// The message ./run-door leaves waiting in its demo home: a whole message in the demo
// caller's mailbox, as the writer would have written it, from a caller one can answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "doorkit/output/proper_name.hpp"
#include "mail/mail_store.hpp"
#include "platform/files/files.hpp"
#include "platform/files/linux_file_system.hpp"
#include "support/call/message_files.hpp"
#include "support/platform/temp_directory.hpp"

namespace hgp::mail {
namespace {

namespace fs = std::filesystem;

TEST(DemoMessage, IsAWholeMessageForTheDemoCallerFromOneWhoCanBeAnswered) {
  const fs::path demo = fs::path(HGP_SOURCE_DIR) / "samples" / "demo";
  platform::LinuxFileSystem host;
  platform::Files files(host, {}, demo.string());
  MailStore store(files, demo.string());
  const std::optional<Mailbox> sysop = Mailbox::Of("001");  // the demo's caller
  ASSERT_TRUE(sysop);
  call::RecordWalk walk;
  const std::optional<StoredMessage> first = store.Next(*sysop, walk);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->number, 1);
  const MailMessage& message = first->message;

  EXPECT_EQ(testing::ReadFileBytes(demo / "MESSAGES" / "0011.MSG"),
            testing::MessageFile(message.sender_number, message.sender, message.subject,
                                 {message.text.begin(), message.text.end()}))
      << "thirteen lines, each ended by CR LF";
  EXPECT_TRUE(Mailbox::Of(message.sender_number)) << "R must reach the sender";
  EXPECT_EQ(message.sender, doorkit::ProperName(message.sender));
  EXPECT_FALSE(message.subject.empty());
  ASSERT_FALSE(message.text[0].empty());
  bool ended = false;
  for (const std::string& line : message.text) {
    EXPECT_LE(line.size(), 67u) << line;
    if (line.empty()) ended = true;
    EXPECT_TRUE(line.empty() || !ended) << "no text after the first empty line";
  }
}

}  // namespace
}  // namespace hgp::mail
