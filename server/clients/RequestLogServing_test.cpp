// The request log as client processes write it: what a line counts for a
// request served over the loopback component.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TestTempFolder.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "server/clients/RequestLogger.h"
#include "shell/AppFolders.h"

namespace server {
namespace {

std::string gServedStructurePath;

class RequestLogServingTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    folder_ = platform::test::MakeTempFolder("q7reqserve");
    ASSERT_FALSE(folder_.empty());
    gServedStructurePath = folder_ + "/Base.Q7S";
    std::ofstream(gServedStructurePath) << "structure";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gServedStructurePath};
      return true;
    };
    InstallNoticeRequests();
    CreateRequestLogger();
    SetRequestLogParameter(1);
    ASSERT_TRUE(RequestLogIsOpen());
  }
  void TearDown() override {
    DeleteRequestLogger();
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    platform::test::RemoveTempFolder(folder_);
    ClientProcessFixture::TearDown();
  }

  // The request lines of file 1 without their time column.
  std::vector<std::string> RequestLinesAfterTime() const {
    std::ifstream in(folder_ + "/Q7RequestsLog_1.txt", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {
    }
    while (std::getline(in, line)) lines.push_back(line.substr(line.find('\t') + 1));
    return lines;
  }

  std::string folder_;
};

std::vector<UInt8> BigEndian32(SInt32 value) {
  std::vector<UInt8> bytes;
  test::PutWireInt32(&bytes, value);
  return bytes;
}

// Bytes out are counted once, by the sends themselves: a count kept by the
// reply sender as well doubled every figure.
TEST_F(RequestLogServingTest, LinesCountTheBodyAndEveryByteSentForTheRequest) {
  const SInt32 channel = ConnectAccepted();
  const std::string ids = std::to_string(ProcessOf(channel)) + "\t" +
                          std::to_string(MachineOf(channel)) + "\t" + std::to_string(channel);

  // Refused before log-in, with no body: 0 bytes in, the 6-byte header out.
  EXPECT_EQ(Request(channel, 2).length, -1);
  // A 4-byte body and a 2-byte answer; then the group's notices are on.
  EXPECT_EQ(Request(channel, 34, BigEndian32(7)).length, 2);
  EXPECT_EQ(Request(channel, 34, BigEndian32(-4444)).length, 0);
  // Two notices wait: the refused request's answer carries a kind-3 message
  // of 6 + 12 x 3 bytes ahead of its own header.
  const SInt16 group = FindClientGroupOfProcess(ProcessOf(channel));
  ASSERT_GT(group, 1);
  QueueClientNotice(group, 11, 1, 0, 1);
  QueueClientNotice(group, 12, 1, 0, 1);
  const test::ClientReply refused = Request(channel, 2);
  EXPECT_EQ(refused.length, -1);
  ASSERT_EQ(refused.notices.size(), 1u);
  EXPECT_EQ(refused.notices[0].length, 36);

  const std::vector<std::string> expected = {
      ids + "\t2\t0\t6\t0\tLoad record",
      ids + "\t34\t4\t8\t0\tCheck protocol",
      ids + "\t34\t4\t6\t0\tCheck protocol",
      ids + "\t2\t0\t48\t0\tLoad record",
  };
  EXPECT_EQ(RequestLinesAfterTime(), expected);
}

}  // namespace
}  // namespace server
