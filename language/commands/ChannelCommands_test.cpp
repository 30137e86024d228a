// The packet channel run from method lines: choosing documents, sending and
// receiving texts through the character maps, and the serial side's waits
// (a scripted port on the virtual clock).
#include "language/commands/ChannelCommands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "language/commands/BlobTestSupport.h"
#include "language/commands/ChannelTestSupport.h"
#include "language/commands/DocumentTestSupport.h"
#include "language/commands/serial/SerialDriver.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/Files.h"
#include "platform/SerialPorts.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"

namespace language::commands::channel_test {

using language::commands::test::gPort;
using language::commands::test::InstallScriptedPort;
using language::commands::test::ScriptedPort;

using language::test::MakeLongint;
using language::test::MakeText;
using language::test::TextOf;

class ChannelCommandsTest : public test::ChannelFixture {};

TEST_F(ChannelCommandsTest, ChoosingAChannelOpensCreatesOrRefuses) {
  WriteFile("old.txt", "old contents");
  const struct {
    std::string line;
    SInt16 error;
    SInt32 ok;
    bool documentChannel;
  } cases[] = {
      // 12 replaces an existing document with an empty one.
      {"CHOOSE CHANNEL(12;\"old.txt\")", 0, 1, true},
      // 10 creates a missing one.
      {"CHOOSE CHANNEL(10;\"new.txt\")", 0, 1, true},
      {"CHOOSE CHANNEL(11)", 0, 1, false},
      // A serial number without the serial facility opens nothing.
      {"CHOOSE CHANNEL(201;19466)", 0, 0, false},
      {"CHOOSE CHANNEL(7)", kErrUnknownChannel, 0, false},
      // A document cannot be made in a folder that does not exist.
      {"CHOOSE CHANNEL(13;\"nowhere:x.txt\")", fnfErr, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run("CHOOSE CHANNEL(10;\"new.txt\")"), 0);  // a channel to close first
    ASSERT_TRUE(ChannelIsDocument());
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(test::OK(), c.ok);
    EXPECT_EQ(ChannelIsDocument(), c.documentChannel);
    if (!c.documentChannel) {
      EXPECT_EQ(Process().channelOutputRef, 0);
    }
  }
  EXPECT_EQ(ReadFile("old.txt"), "");
  EXPECT_EQ(ReadFile("new.txt"), "");
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(FSRef{Posix("new.txt")}, &info), noErr);
  EXPECT_EQ(info.fileType, OSType('TEXT'));
}

TEST_F(ChannelCommandsTest, TextsGoThroughTheOutputMapAndComeBackThroughTheInputMap) {
  // The map that swaps 'a' and 'b'.
  std::string map(256, '\0');
  for (int i = 0; i < 256; ++i) map[size_t(i)] = char(i);
  std::swap(map['a'], map['b']);
  WriteFile("swap.map", map);
  ASSERT_EQ(Run("SET CHANNEL MAP(\"swap.map\")"), 0);
  EXPECT_EQ(test::OK(), 1);
  ASSERT_EQ(Run("CHOOSE CHANNEL(12;\"out.txt\")"), 0);
  ProcessOKValue() = 5;
  ASSERT_EQ(Run("SEND TEXT(\"\")"), 0);
  EXPECT_EQ(test::OK(), 1);
  ASSERT_EQ(Run("SEND TEXT(\"abc,bad;\")"), 0);
  EXPECT_EQ(test::OK(), 1);
  ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  EXPECT_EQ(ReadFile("out.txt"), "bac,abd;") << "closing the channel leaves the bytes on disk";

  // Read back through the same swap as the input map, and a reset output map.
  ASSERT_EQ(Run("SET CHANNEL MAP(\"swap.map\";1)"), 0);
  ASSERT_EQ(Run("SET CHANNEL MAP(*)"), 0);
  EXPECT_EQ(Process().outputMap[UInt8('a')], 'a');
  EXPECT_EQ(Process().inputMap[UInt8('a')], 'b');
  ASSERT_EQ(Run("CHOOSE CHANNEL(10;\"out.txt\")"), 0);
  ASSERT_EQ(Run("RECEIVE TEXT(t;\",\")"), 0);
  EXPECT_EQ(TextOf(Get("t")), "abc");
  ASSERT_EQ(Run("RECEIVE TEXT(t;2)"), 0);
  EXPECT_EQ(TextOf(Get("t")), "ba");
  EXPECT_EQ(test::OK(), 1);
}

TEST_F(ChannelCommandsTest, ReceivingTextEndsAtTheDelimiterTheCountOrTheDocument) {
  const struct {
    std::string what;
    std::string document;
    std::vector<std::string> lines;
    std::string want;
    SInt32 ok;
  } cases[] = {
      {"delimiter found", "one,two", {"RECEIVE TEXT(t;\",\")"}, "one", 1},
      {"two-character delimiter",
       "one\r\ntwo",
       {"RECEIVE TEXT(t;CHARACTER(13)+CHARACTER(10))"},
       "one",
       1},
      {"delimiter missing", "one,two", {"RECEIVE TEXT(t;\";\")"}, "one,two", 0},
      {"empty delimiter", "one,two", {"RECEIVE TEXT(t;\"\")"}, "", 1},
      {"count", "one,two", {"RECEIVE TEXT(t;3)"}, "one", 1},
      {"count past the end", "one", {"RECEIVE TEXT(t;10)"}, "one", 1},
      {"fixed-length string", "one,two", {"DECLARE STRING(2;t)", "RECEIVE TEXT(t;5)"}, "on", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("t", MakeText("before"));
    WriteFile("in.txt", c.document);
    ASSERT_EQ(Run("CHOOSE CHANNEL(10;\"in.txt\")"), 0);
    for (const std::string& line : c.lines) ASSERT_EQ(Run(line), 0) << line;
    EXPECT_EQ(test::OK(), c.ok);
    const LangValue t = Get("t");
    const std::string got = t.type == kFixedStringType ? language::test::Str(t.string) : TextOf(t);
    EXPECT_EQ(got, c.want);
    ASSERT_EQ(Run("CLEAR VARIABLE(t)"), 0);
    ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  }
  EXPECT_TRUE(Shown().empty()) << "the end of a document is no error";
}

TEST_F(ChannelCommandsTest, TransferErrorsReportTheirItem) {
  WriteFile("long.txt", std::string(40000, 'x'));
  WriteFile("short.map", std::string(100, 'x'));
  Put("d", MakeLongint(9, kTimeType));
  const struct {
    std::string setup;
    std::string line;
    SInt16 error;
    std::string item;
  } cases[] = {
      {"CHOOSE CHANNEL(11)", "SEND TEXT(\"x\")", kNoChannel, "91.52"},
      {"CHOOSE CHANNEL(10;\"long.txt\")", "RECEIVE TEXT(t;\",\")", memFullErr, "91.52"},
      {"CHOOSE CHANNEL(11)", "SET CHANNEL MAP(\"short.map\")", eofErr, "91.33"},
      {"CHOOSE CHANNEL(11)", "SET CHANNEL MAP(\"missing.map\")", fnfErr, "91.33"},
      // A made-up document reference never reaches a file.
      {"CHOOSE CHANNEL(11)", "SEND TEXT(d;\"x\")", rfNumErr, "91.52"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.setup), 0);
    Shown().clear();
    ProcessOKValue() = 5;
    EXPECT_EQ(Run(c.line), c.error);
    EXPECT_EQ(test::OK(), 0);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), c.item);
  }
  // The map that could not load left the output map as it was.
  EXPECT_EQ(Process().outputMap[UInt8('a')], 'a');
}

TEST_F(ChannelCommandsTest, ADocumentReferenceIsTheChannelForOneCall) {
  ASSERT_EQ(Run("d:=Create document(\"ref.txt\")"), 0);
  ASSERT_EQ(Run("SEND TEXT(d;\"line,rest\")"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_FALSE(ChannelIsOpen()) << "the channel is none again";
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
  EXPECT_EQ(ReadFile("ref.txt"), "line,rest");
  ASSERT_EQ(Run("d:=Open document(\"ref.txt\")"), 0);
  ASSERT_EQ(Run("RECEIVE TEXT(d;t;\",\")"), 0);
  EXPECT_EQ(TextOf(Get("t")), "line");
  ASSERT_EQ(Run("CLOSE DOCUMENT(d)"), 0);
}

TEST_F(ChannelCommandsTest, TheReceiveTimeOutIsSetInSeconds) {
  const struct {
    std::string line;
    SInt32 ticks;
  } cases[] = {
      {"SET RECEIVE TIMEOUT(2)", 120},
      {"SET RECEIVE TIMEOUT(-5)", 0},
      {"SET RECEIVE TIMEOUT(0)", 0},
      {"SET RECEIVE TIMEOUT(100000000)", 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Process().receiveTimeout, c.ticks);
  }
}

// A silent port times out after the ticks of silence, checked every 10
// ticks; a byte every second keeps the wait going.
TEST_F(ChannelCommandsTest, ASilentSerialPortTimesOut) {
  ScriptedPort port;
  UsePort(&port);
  ASSERT_EQ(Run("SET RECEIVE TIMEOUT(2)"), 0);
  const UInt32 start = TickCount();
  EXPECT_EQ(Run("RECEIVE TEXT(t;5)"), kChannelTimedOut);
  EXPECT_EQ(test::OK(), 0);
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown().back(), "91.52");
  EXPECT_EQ(TickCount() - start, 130u);

  // Five bytes, one a second: 300 ticks in all, more than the time-out.
  const UInt32 now = TickCount();
  for (UInt32 i = 1; i <= 5; ++i) port.arrivals.push_back({now + 60 * i, UInt8('0' + i)});
  EXPECT_EQ(Run("RECEIVE TEXT(t;5)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(TextOf(Get("t")), "12345");
}

TEST_F(ChannelCommandsTest, CommandOptionAndShiftInterruptAWait) {
  ScriptedPort port;
  UsePort(&port);
  const struct {
    std::vector<UInt8> keys;
    SInt16 error;
  } cases[] = {
      {{55, 56, 58}, kChannelInterrupted},
  };
  for (const auto& c : cases) {
    for (UInt8 key : c.keys) platform::sim::SetKeyDown(key, true);
    // With two of the three keys the wait would go on: the byte ends it.
    EXPECT_EQ(Run("RECEIVE TEXT(t;1)"), c.error);
    EXPECT_EQ(test::OK(), 0);
    for (UInt8 key : c.keys) platform::sim::SetKeyDown(key, false);
  }
  platform::sim::SetKeyDown(55, true);
  platform::sim::SetKeyDown(56, true);
  port.arrivals.push_back({TickCount() + 30, 'z'});
  EXPECT_EQ(Run("RECEIVE TEXT(t;1)"), 0);
  EXPECT_EQ(TextOf(Get("t")), "z");
}

TEST_F(ChannelCommandsTest, TheSerialPortTakesTextsAndItsBufferedBytes) {
  ScriptedPort port;
  UsePort(&port);
  std::string text(3000, 'q');
  Put("t", MakeText(text));
  ASSERT_EQ(Run("SEND TEXT(t)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(port.written, text) << "sent in pieces of 1024";
  port.arrivals = {{0, 'h'}, {0, 'i'}, {TickCount() + 100, '!'}};
  ASSERT_EQ(Run("RECEIVE BUFFER(b)"), 0);
  EXPECT_EQ(TextOf(Get("b")), "hi");
  EXPECT_EQ(port.pauses, 0) << "RECEIVE BUFFER never waits";
}

// The process shell closes an ending process's channel: the document keeps
// what was sent and no fork stays open.
TEST_F(ChannelCommandsTest, AnEndingProcessLeavesItsChannelDocumentClosed) {
  ASSERT_EQ(Run("CHOOSE CHANNEL(12;\"end.txt\")"), 0);
  ASSERT_EQ(Run("SEND TEXT(\"kept\")"), 0);
  const auto forks = platform::OpenForkCount();
  CloseChannelOf(&Process());
  EXPECT_EQ(platform::OpenForkCount(), forks - 1);
  EXPECT_FALSE(ChannelIsOpen());
  EXPECT_EQ(ReadFile("end.txt"), "kept");
}

int gHeldSlave = -1;

// The channel over the serial driver and a real pseudo-terminal: what a
// method sends comes out at the master, what the master writes is received.
TEST_F(ChannelCommandsTest, TheSerialDriverCarriesTheChannel) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string path = ptsname(master);
  gHeldSlave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(gHeldSlave, 0);
  struct termios tio;
  ASSERT_EQ(tcgetattr(gHeldSlave, &tio), 0);
  cfmakeraw(&tio);
  ASSERT_EQ(tcsetattr(gHeldSlave, TCSANOW, &tio), 0);
  platform::sim::SetSerialDeviceList({path});
  SerialChannel() = SerialChannelHooks{};  // the serial driver
  // Waiting is for the tty's input, never a sleep.
  ChannelWait().pause = [] {
    struct pollfd p = {gHeldSlave, POLLIN, 0};
    (void)poll(&p, 1, 5000);
  };

  // Until the facility starts, a serial channel cannot be chosen.
  EXPECT_EQ(Run("CHOOSE CHANNEL(0;19466)"), 0);
  EXPECT_EQ(test::OK(), 0);
  language::serial::StartSerialSupport();
  ASSERT_EQ(Run("CHOOSE CHANNEL(0;19466)"), 0);
  EXPECT_EQ(test::OK(), 1);

  ASSERT_EQ(Run("SEND TEXT(\"hello\")"), 0);
  EXPECT_EQ(test::OK(), 1);
  std::string out;
  while (out.size() < 5) {
    struct pollfd p = {master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char buffer[16];
    const ssize_t n = read(master, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    out.append(buffer, size_t(n));
  }
  EXPECT_EQ(out, "hello");

  ASSERT_EQ(write(master, "abc,rest", 8), 8);
  ASSERT_EQ(Run("RECEIVE TEXT(t;\",\")"), 0);
  EXPECT_EQ(TextOf(Get("t")), "abc");
  ASSERT_EQ(Run("RECEIVE TEXT(t;4)"), 0);
  EXPECT_EQ(TextOf(Get("t")), "rest");

  ASSERT_EQ(Run("CHOOSE CHANNEL(11)"), 0);
  EXPECT_EQ(language::serial::FindSerialPortRecord(Process().slot)->readDescriptor, -1)
      << "choosing another channel closes the port";
  language::serial::test::ResetSerialDriver();
  platform::sim::ClearSerialDeviceList();
  close(gHeldSlave);
  close(master);
}

}  // namespace language::commands::channel_test
