// The running q7server writes its debug log beside the structure once a
// client switches it on through database parameter 34: the commands of the
// connection method that a later client's connection runs are traced.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/ClientSession.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodResources.h"
#include "platform/Endian.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;
using apptest::ServerHarness;
using language::test::LineBuilder;
using language::test::MethodBuilder;

// Serves as the condition of the If line, and is the one command the trace is expected to name, as
// "cmd: True."
constexpr SInt16 kTrueCommand = 214;
constexpr SInt16 kConnectionMethodCode = 300;
constexpr SInt16 kConnectionOpenEntry = 4;  // its place among the database methods

class DebugLogServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7debuglog.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    // The server is released before its folder goes, since the structure and the log it writes are
    // in there. This also covers a test that an ASSERT ended early, with the server still held.
    server_.reset();
    ASSERT_TRUE(platform::test::RemoveTempFolder(dir_));
  }

  // A new structure whose connection-open method is:
  //   If (True)
  //   End if
  std::string MakeStructure() {
    // The resource calls take the colon form of the path, while chmod and the server get the POSIX
    // form of the same file.
    const std::string colonPath = platform::ColonPathFromPosix(dir_) + ":Base.Q7B";
    InitPseudoResources();
    EXPECT_TRUE(apptest::MakeNewStructure(colonPath));
    const SInt16 ref = OpenPseudoResFile(colonPath, false);
    EXPECT_GT(ref, 0);
    // The table is ten 2-byte entries. Filling it with 0xFF makes each read -1, then entry 4, at
    // byte offset 8, receives 300 big-endian as 01 2C, so the connection method is the only one
    // with a positive id.
    Handle methods = NewHandle(20);
    std::memset(*methods, 0xFF, 20);
    platform::WriteBE16(reinterpret_cast<UInt8*>(*methods) + 2 * kConnectionOpenEntry,
                        UInt16(kConnectionMethodCode));
    AddPseudoResource(methods, 'DBPR', 0);
    std::vector<LineBuilder> lines(2);
    lines[0].If().Open().Command(kTrueCommand).Close();
    lines[1].EndIf();
    MethodBuilder method;
    for (LineBuilder& line : lines) method.Add(line);
    Handle bytes = method.ResourceData();
    EXPECT_NE(bytes, nullptr);
    AddPseudoResource(bytes, language::kMethodCodeType, kConnectionMethodCode);
    EXPECT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    const std::string path = dir_ + "/Base.Q7B";
    chmod(path.c_str(), 0666);
    return path;
  }

  ::testing::AssertionResult Start() {
    // The structure and the configuration must both be complete on disk before the child starts.
    const std::string structure = MakeStructure();
    const std::string conf = dir_ + "/q7server.conf";
    {
      // The inner block closes the stream, so the text is flushed before the server reads it. Port
      // 0 lets the system pick a free port, which the server then reports.
      std::ofstream out(conf, std::ios::trunc);
      out << "client-server-address = 127.0.0.1\nclient-server-port = 0\n"
          << "create-data-file = yes\n";
    }
    chmod(conf.c_str(), 0600);
    server_ = std::make_unique<ServerChild>(std::vector<std::string>{structure},
                                            ServerChild::Environment{{"Q7SERVER_CONF", conf}});
    std::string rest;
    if (!server_->WaitForLine(apptest::kListeningLogText, &rest))
      return ::testing::AssertionFailure() << "the server did not say where it listens";
    // Text without leading digits parses as 0, which the next check rejects, so port_ is usable by
    // Connect only after Start succeeded.
    port_ = UInt16(std::strtol(rest.c_str(), nullptr, 10));
    if (port_ == 0) return ::testing::AssertionFailure() << "no port in \"" << rest << "\"";
    return ::testing::AssertionSuccess();
  }

  // Uses EXPECT because ASSERT cannot leave a function that returns a value; a session comes back
  // even when connecting failed. On success the status word has been received, so the connection
  // method has already run and the log can be read at once.
  std::unique_ptr<q7client::ClientSession> Connect() {
    q7client::SessionOptions options;
    options.timeoutMs = ServerHarness::kClientWaitMs;
    options.pumpWaitMs = 20;
    auto session = std::make_unique<q7client::ClientSession>(options);
    EXPECT_TRUE(session->Connect("127.0.0.1", port_));
    EXPECT_EQ(session->status(), 0);
    return session;
  }

  // A log file that does not exist reads as an empty string, just like an empty one. Binary mode
  // keeps the \r\n line ends that the test compares.
  std::string ReadLog() const {
    std::ifstream in(dir_ + "/Q7DebugLog.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
  std::unique_ptr<ServerChild> server_;
  UInt16 port_ = 0;
};

// 172's body: set flag, a byte, table 0, selector 34, the level.
q7client::Bytes DebugLogParameterBody(SInt32 level) {
  // All numbers are big-endian. Level 1 gives 01 00 0000 00000022 00000001: the selector starts at
  // byte 4, the level at byte 8, and the zero fill supplies the table.
  q7client::Bytes body(12, 0);
  body[0] = 1;
  platform::WriteBE32(&body[4], 34);
  platform::WriteBE32(&body[8], UInt32(level));
  return body;
}

TEST_F(DebugLogServerTest, AClientSwitchesTheLogOnAndTheConnectionMethodIsTraced) {
  ASSERT_TRUE(Start());
  // This connection is made while the log is still off, so its own run of the connection method
  // leaves no line and cannot be mistaken for the traced one.
  auto admin = Connect();
  q7client::HandshakeAnswer answer;
  ASSERT_TRUE(admin->Handshake(true, &answer));
  SInt16 result = -1;
  ASSERT_TRUE(admin->Login("Designer", "", &result));
  ASSERT_EQ(result, 0);
  EXPECT_EQ(ReadLog(), "") << "the log is off when the server starts";

  q7client::Reply reply;
  ASSERT_TRUE(admin->Request(172, DebugLogParameterBody(1), &reply));
  EXPECT_EQ(reply.error, 0);
  const std::string opened = ReadLog();
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // log begins with the startup line.
  EXPECT_EQ(opened.rfind("-- Startup on ", 0), 0u) << opened;
  EXPECT_NE(opened.find("] Log level: 1\r\n"), std::string::npos) << opened;

  // The next connection runs the connection method in its own process; its
  // status word comes once the method has run.
  auto traced = Connect();
  const std::string log = ReadLog();
  // The client's process, one level deep in the connection method.
  const size_t line = log.find("] \t(1) cmd: True.\r\n");
  ASSERT_NE(line, std::string::npos) << log;
  // The match starts at the bracket and its "cmd: " lies 7 characters in, so a search from 10 on
  // skips it and finds only a further command. End if must not show up as one.
  EXPECT_EQ(log.find("cmd: ", line + 10), std::string::npos) << "one command ran: " << log;

  // Switched off, the log keeps what it has.
  ASSERT_TRUE(admin->Request(172, DebugLogParameterBody(0), &reply));
  auto quiet = Connect();
  // Comparing the whole text shows that neither the switching off nor the new connection added
  // anything.
  EXPECT_EQ(ReadLog(), log);

  // Pointers are used because a unique_ptr cannot be copied into the list. The sessions are closed
  // before the interrupt, so the server quits with no test client still connected.
  for (auto* session : {&admin, &traced, &quiet}) {
    EXPECT_TRUE((*session)->Close());
    session->reset();
  }
  server_->Signal(SIGINT);
  EXPECT_EQ(server_->Exit(), 0);
}

}  // namespace
