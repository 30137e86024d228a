// The web log: its lines (fields, zone, escaping, cuts), the record of a
// request, and the shared buffer's writes to the file.
#include "server/web/protocol/WebLog.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/data/base/EngineYield.h"
#include "engine/structure/DatabaseParameters.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "server/web/protocol/WebSettings.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ShellTestSupport.h"

namespace server {
namespace {

constexpr SInt32 kLoggedClientAddress = SInt32(0xC0A80005);

WebLogRecord LoggedRequestRecord() {
  WebLogRecord r;
  r.active = 1;
  r.clientAddress = kLoggedClientAddress;
  r.day = 5;
  r.month = 3;
  r.year = 2004;
  r.hour = 9;
  r.minute = 7;
  r.second = 3;
  r.requestLine = "GET /index.html HTTP/1.0";
  r.status = 200;
  r.byteCount = 1234;
  return r;
}

TEST(WebLogLineTest, FieldsZoneUserAndEscapes) {
  struct Case {
    const char* what;
    SInt32 zone;
    std::string user;
    std::string requestLine;
    std::string want;
  } cases[] = {
      {"an hour east", 1, "", "GET /index.html HTTP/1.0",
       "192.168.0.5 - - [05/Mar/2004:09:07:03 +0100] \"GET /index.html HTTP/1.0\" 200 1234\n"},
      {"five hours west", -5, "", "GET /index.html HTTP/1.0",
       "192.168.0.5 - - [05/Mar/2004:09:07:03 -0500] \"GET /index.html HTTP/1.0\" 200 1234\n"},
      {"at GMT", 0, "ann", "GET / HTTP/1.1",
       "192.168.0.5 - ann [05/Mar/2004:09:07:03 +0000] \"GET / HTTP/1.1\" 200 1234\n"},
      {"a quote and a forged line", 1, "", "GET /\"\n1.2.3.4 - - [x] \"GET /",
       "192.168.0.5 - - [05/Mar/2004:09:07:03 +0100] \"GET /\\x22\\x0A1.2.3.4 - - [x] \\x22GET /\" "
       "200 1234\n"},
      {"control bytes, DEL and a byte above", 1, "a\tb", std::string("X\x01\x7F\xE9", 4),
       "192.168.0.5 - a\\x09b [05/Mar/2004:09:07:03 +0100] \"X\\x01\\x7F\xE9\" 200 1234\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebLogRecord r = LoggedRequestRecord();
    r.user = c.user;
    r.requestLine = c.requestLine;
    EXPECT_EQ(FormatWebLogLine(r, c.zone), c.want);
  }
}

TEST(WebLogLineTest, TheUserNameTurnsBlanksAndLineBreaksIntoUnderscores) {
  WebLogRecord r = LoggedRequestRecord();
  SetWebLogUser(&r, "John Doe\r\nx\x01");
  EXPECT_EQ(r.user, "John_Doe__x\x01");
  EXPECT_EQ(FormatWebLogLine(r, 1),
            "192.168.0.5 - John_Doe__x\\x01 [05/Mar/2004:09:07:03 +0100] "
            "\"GET /index.html HTTP/1.0\" 200 1234\n");
  SetWebLogUser(&r, std::string(300, 'u'));
  EXPECT_EQ(r.user.size(), 255u);
}

class WebLogTest : public shell::test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    folder_ = platform::test::MakeTempFolder("q7weblog");
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(FSMakeRefFromColonPath(platform::ColonPathFromPosix(folder_), &folderRef_), noErr);
    ResetWebSettings();
    ResetWebLogForTests();
    CurrentWebSettings().WebLog = 1;
    DatabaseParameters().webLogOn = 1;
    // 5 March 2004, 09:07:03 an hour east of GMT.
    clock_.SetUnixSeconds(1078474023);
    clock_.SetLocalOffsetSeconds(3600);
  }
  void TearDown() override {
    ResetWebLogForTests();
    ResetWebSettings();
    DatabaseParameters() = DatabaseParameterState{};
    platform::CloseAllResFiles();
    std::filesystem::remove_all(folder_);
    SchedulerFixture::TearDown();
  }
  std::string LogText() const {
    std::ifstream in(folder_ + "/WebLog.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  WebLogRecord Begin(const std::string& head) {
    WebLogRecord r;
    BeginWebLogEntry(&r, kLoggedClientAddress, head.data(), SInt32(head.size()));
    return r;
  }

  std::string folder_;
  FSRef folderRef_;
};

TEST_F(WebLogTest, TheRecordTakesTheLocalTimeAndTheRequestLineUpToItsCr) {
  WebLogRecord r = Begin("GET /index.html HTTP/1.0\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.active, 1);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.byteCount, 0);
  EXPECT_TRUE(r.user.empty());
  r.byteCount = 1234;
  EXPECT_EQ(FormatWebLogLine(r, WebLogZoneHours()),
            "192.168.0.5 - - [05/Mar/2004:09:07:03 +0100] \"GET /index.html HTTP/1.0\" 200 1234\n");
  // Cut to 255; empty without a CR.
  EXPECT_EQ(Begin("GET /" + std::string(400, 'a') + " HTTP/1.0\r\n\r\n").requestLine,
            "GET /" + std::string(250, 'a'));
  EXPECT_EQ(Begin("GET / HTTP/1.0\n\n").requestLine, "");
  // The zone is computed once.
  clock_.SetLocalOffsetSeconds(-5 * 3600);
  EXPECT_EQ(WebLogZoneHours(), 1);
  ResetWebLogForTests();
  EXPECT_EQ(WebLogZoneHours(), -5);
}

TEST_F(WebLogTest, TheZoneIsTheSystemsOffsetFromTheTimeZoneSetting) {
  platform::SetClock(nullptr);  // the system's clock reads TZ
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  struct Case {
    const char* tz;
    SInt32 hours;
  } cases[] = {{"EST5", -5}, {"CET-1", 1}, {"UTC0", 0}};
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    ResetWebLogForTests();
    EXPECT_EQ(WebLogZoneHours(), c.hours) << c.tz;
  }
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  platform::SetClock(&clock_);
}

TEST_F(WebLogTest, TheBufferGoesToTheFilePast2047BytesAtTheNextLineAndAtEveryStop) {
  // An earlier run's lines stay: the log is written at its end.
  std::ofstream(folder_ + "/WebLog.txt") << "old\n";
  ASSERT_EQ(OpenWebLog(folderRef_), noErr);
  FSRef file;
  ASSERT_EQ(FSMakeChildRef(folderRef_, "WebLog.txt", &file), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(file, &info), noErr);

  WebLogRecord r = Begin("GET /" + std::string(200, 'p') + " HTTP/1.0\r\n\r\n");
  const std::string line = FormatWebLogLine(r, 1);
  ASSERT_GT(line.size(), 200u);
  const size_t fit = (kWebLogFlushThreshold + line.size()) / line.size();  // first count past 2,047
  for (size_t i = 0; i + 1 < fit; ++i) WriteWebLogEntry(r);
  FlushWebLog(false);  // not past 2,047 yet
  EXPECT_EQ(LogText(), "old\n");
  WriteWebLogEntry(r);
  EXPECT_GT(GetBufferLength(&CurrentWebLog().buffer), kWebLogFlushThreshold);
  EXPECT_EQ(LogText(), "old\n");  // written at the next line
  WriteWebLogEntry(r);
  std::string want = "old\n";
  for (size_t i = 0; i < fit; ++i) want += line;
  EXPECT_EQ(LogText(), want);
  EXPECT_EQ(GetBufferLength(&CurrentWebLog().buffer), SInt32(line.size()));
  // A web process's end.
  FlushWebLog(true);
  want += line;
  EXPECT_EQ(LogText(), want);
  // An inactive record writes nothing; the listener's stop writes the rest.
  WebLogRecord inactive = r;
  inactive.active = 0;
  WriteWebLogEntry(inactive);
  WriteWebLogEntry(r);
  CloseWebLog();
  want += line;
  EXPECT_EQ(LogText(), want);
  EXPECT_EQ(CurrentWebLog().file, 0);
  EXPECT_EQ(CurrentWebLog().buffer.data, nullptr);
}

// Lines wait in the buffer a second at most: the listener asks for the
// write once the oldest has waited that long, and a switched-off log asks
// nothing (it keeps its lines for its stop).
TEST_F(WebLogTest, TheBufferGoesToTheFileOnceItsOldestLineHasWaitedASecond) {
  ASSERT_EQ(OpenWebLog(folderRef_), noErr);
  WebLogRecord r = Begin("GET /page.html HTTP/1.0\r\n\r\n");
  const std::string line = FormatWebLogLine(r, 1);
  EXPECT_FALSE(WebLogFlushDue()) << "an empty buffer";
  WriteWebLogEntry(r);
  clock_.AdvanceTicks(kWebLogFlushTicks - 1);
  WriteWebLogEntry(r);  // the second line does not make the first younger
  EXPECT_FALSE(WebLogFlushDue());
  FlushWebLog(false);
  EXPECT_EQ(LogText(), "");
  clock_.AdvanceTicks(1);
  EXPECT_TRUE(WebLogFlushDue());
  DatabaseParameters().webLogOn = 0;
  EXPECT_FALSE(WebLogFlushDue()) << "switched off";
  DatabaseParameters().webLogOn = 1;
  FlushWebLog(false);
  EXPECT_EQ(LogText(), line + line);
  EXPECT_FALSE(WebLogFlushDue());
  // The next line starts its own second.
  clock_.AdvanceTicks(10 * kWebLogFlushTicks);
  WriteWebLogEntry(r);
  EXPECT_FALSE(WebLogFlushDue());
  EXPECT_EQ(LogText(), line + line);
  CloseWebLog();
  EXPECT_EQ(LogText(), line + line + line);
}

TEST_F(WebLogTest, TheProgramWideSwitchStopsAndRestartsTheLinesAtOnce) {
  ASSERT_EQ(OpenWebLog(folderRef_), noErr);
  const WebLogRecord a = Begin("GET /a HTTP/1.0\r\n\r\n");
  const WebLogRecord b = Begin("GET /b HTTP/1.0\r\n\r\n");
  const WebLogRecord c = Begin("GET /c HTTP/1.0\r\n\r\n");
  WriteWebLogEntry(a);
  DatabaseParameters().webLogOn = 0;  // the language turned the web log off
  WriteWebLogEntry(b);
  DatabaseParameters().webLogOn = 1;
  WriteWebLogEntry(c);
  CloseWebLog();
  EXPECT_EQ(LogText(), FormatWebLogLine(a, 1) + FormatWebLogLine(c, 1));
}

TEST_F(WebLogTest, ANewLogIsATextFileAndWithoutWlogNothingIsOpened) {
  CurrentWebSettings().WebLog = 0;
  ASSERT_EQ(OpenWebLog(folderRef_), noErr);
  EXPECT_EQ(CurrentWebLog().file, 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/WebLog.txt"));
  WriteWebLogEntry(Begin("GET / HTTP/1.0\r\n\r\n"));

  CurrentWebSettings().WebLog = 1;
  ASSERT_EQ(OpenWebLog(folderRef_), noErr);
  FSRef file;
  ASSERT_EQ(FSMakeChildRef(folderRef_, "WebLog.txt", &file), noErr);
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(file, &info), noErr);
  if (info.fileType != 0) {  // a file system with user attributes
    EXPECT_EQ(info.fileType, OSType('TEXT'));
    EXPECT_EQ(info.fileCreator, OSType('ttxt'));
  }
  // A folder that is not there: the error is kept, the server goes on.
  ResetWebLogForTests();
  FSRef missing;
  ASSERT_EQ(FSMakeChildRef(folderRef_, "gone", &missing), noErr);
  EXPECT_NE(OpenWebLog(missing), noErr);
  EXPECT_NE(LastFileError(), noErr);
  EXPECT_FALSE(WebLogOn());
  WriteWebLogEntry(Begin("GET / HTTP/1.0\r\n\r\n"));
}

void DelayWebLogWriter(UInt32 ticks) {
  shell::DelayProcess(shell::GetCurrentProcessNumber(), SInt32(ticks));
  shell::YieldProcess();
}

// A write of the buffer that fails once waits 10 ticks before its retry,
// letting other processes run. One that then appended to the buffer would
// see its line emptied away with the retried bytes; with the lock it waits,
// and both lines reach the file once, in order.
TEST_F(WebLogTest, ALineWrittenWhileTheBufferGoesToTheFileIsNeitherLostNorInterleaved) {
  ASSERT_EQ(OpenWebLog(folderRef_), noErr);
  YieldHooks().delayTicks = DelayWebLogWriter;
  const WebLogRecord first = Begin("GET /first HTTP/1.0\r\n\r\n");
  const WebLogRecord second = Begin("GET /second HTTP/1.0\r\n\r\n");
  bool firstDone = false, secondDone = false;
  ASSERT_NE(shell::NewProcessEntry(
                [&] {
                  WriteWebLogEntry(first);
                  platform::sim::FailFileIOAfter(1);
                  FlushWebLog(true);  // the process's end
                  firstDone = true;
                },
                1, 0, 0),
            0);
  ASSERT_NE(shell::NewProcessEntry(
                [&] {
                  WriteWebLogEntry(second);
                  secondDone = true;
                },
                1, 0, 0),
            0);
  for (int i = 0; i < 40 && !(firstDone && secondDone); ++i) {
    clock_.AdvanceTicks(1);
    Walk();
  }
  ASSERT_TRUE(firstDone && secondDone);
  CloseWebLog();
  YieldHooks().delayTicks = nullptr;
  EXPECT_EQ(LogText(), FormatWebLogLine(first, 1) + FormatWebLogLine(second, 1));
}

}  // namespace
}  // namespace server
