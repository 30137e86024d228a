/*
 * Checks which codes the reporters record, what the error dialog shows, and what is noted or
 * repaired afterwards. Recording services take the place of the dialog and damage hooks and append
 * to dialogs_ and notes_ of the running test. Texts come from string lists whose items spell their
 * own list and item number, so an expected line such as 92.7Two92.841 shows which pieces were
 * joined: 92.7, the table name, 92.8 and record 41. The last test covers notifications, which are
 * read back through the log.
 */
#include "shell/ErrorReporting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/system/HandleUtilities.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ErrorCodeText.h"
#include "shell/Notifications.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace shell {
namespace {

// String lists whose items name themselves ("90.31"), in a resource file of
// their own, so each test can tell which item a line came from.
class ErrorReportingTest : public test::SchedulerFixture {
 protected:
  // The text file must be open before AddList runs, because AddResource adds to the current
  // resource file, which opening makes this one. Dialogs are turned on here, so a test that wants
  // silence turns them off.
  void SetUp() override {
    SchedulerFixture::SetUp();
    dir_ = platform::test::MakeTempFolder("q7errors");
    ASSERT_FALSE(dir_.empty());
    const std::string path = dir_ + "/texts.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    ASSERT_GT(platform::OpenResFileAtPath(path, fsRdWrPerm), 0);
    for (SInt16 list : {49, 90, 91, 92, 93, 94, 144, 158, 159, 196, 600}) AddList(list, 120, {});
    AddList(14903, 3, {{3, "codes 9851+ (%i)"}});
    // Set before the services are installed, because they are captureless lambdas stored as plain
    // function pointers and find the test through this pointer.
    current_ = this;
    ErrorReportingServices& s = CurrentErrorReportingServices();
    s.runErrorDialog = [](const ErrorDialogRequest& r) {
      current_->dialogs_.push_back(r);
      return current_->answer_;
    };
    s.tableName = [](SInt16 table, StringPtr out) {
      out[0] = 3;
      std::memcpy(out + 1, table == 2 ? "Two" : "???", 3);
    };
    // Table and record are packed into one number, so table 2, record 41 is noted as 2041; -1
    // stands for a damaged index. The packing is unambiguous while record numbers stay below 1000.
    s.noteDamagedRecord = [](SInt16 t, SInt32 r) { current_->notes_.push_back(t * 1000 + r); };
    s.noteDamagedIndex = [] { current_->notes_.push_back(-1); };
    ErrorReports().errorDialogsOn = 1;
  }
  void TearDown() override {
    ResetErrorReporting();
    ErrorReports().errorDialogsOn = 0;
    ErrorReports().recordConversionFlag = 0;
    platform::CloseAllResFiles();
    platform::test::RemoveTempFolder(dir_);
    SchedulerFixture::TearDown();
    current_ = nullptr;
  }
  // Builds the 'STR#' layout by hand: a two-byte count, high byte first, then Pascal strings. For
  // list 90 with 120 items the bytes are 0, 120, then 4 and "90.1". A text must stay within 255
  // bytes to fit its length byte.
  void AddList(SInt16 id, int count, std::vector<std::pair<int, const char*>> special) {
    std::string data;
    data += char(count >> 8);
    data += char(count & 0xFF);
    for (int i = 1; i <= count; ++i) {
      std::string item = std::to_string(id) + "." + std::to_string(i);
      for (auto& [n, text] : special)
        if (n == i) item = text;
      data += char(item.size());
      data += item;
    }
    Handle h = NewHandle(Size(data.size()));
    std::memcpy(*h, data.data(), data.size());
    AddResource(h, 'STR#', id, nullptr);
    ASSERT_EQ(ResError(), noErr);
  }
  static std::string Text(SInt32 code) {
    Str255 s;
    GetErrorCodeText(code, s);
    return std::string((const char*)s + 1, s[0]);
  }
  // Makes a Pascal string in one static buffer, so the result holds just until the next call. The
  // length byte limits the text to 255 characters.
  static const unsigned char* P(const char* s) {
    static unsigned char buf[256];
    buf[0] = UInt8(std::strlen(s));
    std::memcpy(buf + 1, s, buf[0]);
    return buf;
  }

  std::string dir_;
  std::vector<ErrorDialogRequest> dialogs_;
  std::vector<SInt32> notes_;
  ErrorDialogAnswer answer_;
  // The test running, for the dialog services (plain functions).
  static inline ErrorReportingTest* current_ = nullptr;
};

// The sign does not matter for 9991, and 46 gives the same text as -44. A code without a text of
// its own gets item 1 followed by the number: 90.1 and 12345 run together as 90.112345. For -9855
// the number put into the format is 9855 - 9850 = 5.
TEST_F(ErrorReportingTest, CodeTexts) {
  struct Case {
    SInt32 code;
    const char* text;
  };
  for (const Case& c :
       {Case{-9991, "90.31"}, Case{9991, "90.31"}, Case{-9915, "90.101"}, Case{9912, "90.96"},
        Case{9930, "90.88"}, Case{9923, "90.110"}, Case{-44, "90.10"}, Case{46, "90.10"},
        Case{10507, "90.113"}, Case{9750, "196.1"}, Case{9758, "196.9"}, Case{9760, "196.12"},
        Case{9759, "600.10"}, Case{12345, "90.112345"}, Case{-77, "90.1-77"},
        Case{-9855, "codes 9851+ (5)"}}) {
    EXPECT_EQ(Text(c.code), c.text) << c.code;
  }
}

TEST_F(ErrorReportingTest, WithDialogsOffCodesAreRecordedAndNothingIsShown) {
  ErrorReports().errorDialogsOn = 0;
  taskuser ctx;
  ctx.methodRunning = 1;
  // The global holds the address of a local, so it is cleared at the end of the test, before ctx
  // goes away.
  platform::gProcessGlobals.processContext = &ctx;
  ReportCommandError(5, -9985);
  EXPECT_EQ(LanguageErrorCode(), -9985);
  EXPECT_EQ(ctx.methodError, -9985);
  ReportXmlCommandError(1, -9950, nullptr);
  EXPECT_EQ(LanguageErrorCode(), -9985) << "XML errors go to the method error word only";
  EXPECT_EQ(ctx.methodError, -9950);
  ReportLanguageError(54, P("Syntax"));
  EXPECT_EQ(LanguageErrorCode(), 54);
  EXPECT_EQ(ctx.methodError, -54);
  ReportFormError(-9751, nullptr);
  EXPECT_EQ(LanguageErrorCode(), -9751);
  EXPECT_EQ(ctx.methodError, 9751) << "a form error keeps its negation";
  // Sets the method error word to a known -54 again, so the next lines can tell that a variable
  // error changes the language error alone.
  ReportLanguageError(54, P("Syntax"));
  ReportVariableError(3, -9);
  EXPECT_EQ(ctx.methodError, -54);
  EXPECT_EQ(LanguageErrorCode(), -9);
  ReportXsltError(false, nullptr, 0, 0);
  EXPECT_EQ(LanguageErrorCode(), -9) << "nothing when it did not fail";
  ReportXsltError(true, nullptr, 0, 0);
  EXPECT_EQ(LanguageErrorCode(), 9980);
  EXPECT_TRUE(dialogs_.empty());
  platform::gProcessGlobals.processContext = nullptr;
}

TEST_F(ErrorReportingTest, TheDialogShowsFourLinesInTheFormThatFits) {
  ReportRecordLoadError(7, -10502, 2, 41);
  ASSERT_EQ(dialogs_.size(), 1u);
  // The reference points into dialogs_, which the later reports grow, so it must not be used after
  // them.
  const ErrorDialogRequest& d = dialogs_[0];
  EXPECT_STREQ(d.form, "ErrorRuntime");
  EXPECT_EQ(d.lines[0], "91.7");
  EXPECT_EQ(d.lines[1], "92.7Two92.841");
  EXPECT_EQ(d.lines[2], "90.36");
  EXPECT_EQ(d.lines[3], "144.6");
  EXPECT_EQ(notes_, (std::vector<SInt32>{2041}));
  EXPECT_EQ(LanguageErrorCode(), -10502);

  ReportDataFileError(22, 9999, 2, -1, false);
  EXPECT_STREQ(dialogs_[1].form, "ErrorAction1");
  EXPECT_EQ(dialogs_[1].lines[1], "92.7Two") << "no record piece for a negative record";
  EXPECT_EQ(LanguageErrorCode(), -9999) << "9999 is recorded as -9999";
  ErrorReports().recordConversionFlag = 1;
  ReportDataFileError(22, -10503, 2, 5, true);
  EXPECT_EQ(dialogs_[2].lines[0], "91.78");
  // The one note is still 2041 from the first report, so the 9999 report, with its negative
  // record, added none either.
  EXPECT_EQ(notes_.size(), 1u) << "already noted";
  ReportDataFileError(22, -10504, 2, 5, false);
  EXPECT_EQ(notes_.back(), -1) << "a damaged index";
  EXPECT_EQ(Scheduler().debuggerStops, 0) << "the in-debugger mark is cleared again";
}

TEST_F(ErrorReportingTest, AGuardedReporterShowsOneDialogAtATime) {
  // Static because a lambda that captures cannot become a service pointer. Both are assigned on
  // each run, since a static initializer would run once and keep the address of a finished test.
  static int nested;
  static std::vector<ErrorDialogRequest>* dialogs;
  nested = 0;
  dialogs = &dialogs_;
  CurrentErrorReportingServices().runErrorDialog = [](const ErrorDialogRequest& r) {
    dialogs->push_back(r);
    // The counter is 1 in the first dialog alone, so the later report of -3 shows its dialog
    // without raising another error.
    if (++nested == 1) ReportCommandError(2, -2);  // a second error while the first shows
    return ErrorDialogAnswer{};
  };
  ReportCommandError(1, -1);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(LanguageErrorCode(), -1) << "the outer report records last";
  ReportCommandError(3, -3);
  EXPECT_EQ(dialogs_.size(), 2u) << "the guard is free again";

  nested = 0;
  CurrentErrorReportingServices().runErrorDialog = [](const ErrorDialogRequest& r) {
    dialogs->push_back(r);
    if (++nested == 1) ReportFormError(-9750, nullptr);
    return ErrorDialogAnswer{};
  };
  ReportFormError(-9753, P("Entry"));
  ASSERT_EQ(dialogs_.size(), 3u) << "a form error shows once, not nested";
  EXPECT_EQ(dialogs_[2].lines[0], "Entry");
  EXPECT_EQ(LanguageErrorCode(), -9753);
}

TEST_F(ErrorReportingTest, WebProcessesAndProgramDialogsSeeNoDialog) {
  taskuser ctx;
  platform::gProcessGlobals.processContext = &ctx;
  ctx.webReplyWord = 1;
  ReportFileError(1, -43, P("data"));
  ctx.webReplyWord = 0;
  ctx.inFormDialog = 1;
  ReportFileError(1, -43, P("data"));
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(LanguageErrorCode(), -43);
  // inFormDialog alone holds the dialog back; with dialogVariablesOn also set, the same report
  // shows it.
  ctx.dialogVariablesOn = 1;
  ReportFileError(1, -43, P("data"));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].lines[1], "92.1data");
  platform::gProcessGlobals.processContext = nullptr;
}

TEST_F(ErrorReportingTest, AddingSegmentsAnswersFalse) {
  static int edits;
  edits = 0;
  CurrentErrorReportingServices().editDataSegments = [] { ++edits; };
  // Accepting by the add button opens the segment editor and still answers false; the same
  // acceptance without endedByAdd answers true.
  answer_.accepted = true;
  answer_.endedByAdd = true;
  EXPECT_FALSE(ShowErrorDialog(P("x"), P(""), P(""), -34));
  EXPECT_EQ(edits, 1);
  answer_.endedByAdd = false;
  EXPECT_TRUE(ShowErrorDialog(P("x"), P(""), P(""), -34));
}

TEST_F(ErrorReportingTest, AcceptedReadErrorRemovesTheRecordOnlyInATransaction) {
  static std::vector<SInt32> removed;
  removed.clear();
  CurrentErrorReportingServices().removeDamagedRecord = [](SInt16 t, SInt32 r) {
    removed.push_back(t * 1000 + r);
  };
  taskuser ctx;
  platform::gProcessGlobals.processContext = &ctx;
  answer_.accepted = true;
  // Outside a transaction the accepted record 8 is noted but not removed; with inTransaction set,
  // record 9 is both noted and removed.
  ReportRecordReadError(4, -10502, 2, 8);
  EXPECT_TRUE(removed.empty());
  ctx.inTransaction = 1;
  ReportRecordReadError(4, -10502, 2, 9);
  EXPECT_EQ(removed, (std::vector<SInt32>{2009}));
  EXPECT_EQ(notes_, (std::vector<SInt32>{2008, 2009}));
  // Still in the transaction, so the refusal alone keeps record 10.
  answer_.accepted = false;
  ReportRecordReadError(4, -10502, 2, 10);
  EXPECT_EQ(removed.size(), 1u);
  platform::gProcessGlobals.processContext = nullptr;
}

TEST_F(ErrorReportingTest, MessageCompRecordsOnlyNonNegativeCodes) {
  static std::vector<std::string> shown;
  shown.clear();
  CurrentErrorReportingServices().runMessageDialog = [](const std::string lines[3]) {
    shown.assign(lines, lines + 3);
  };
  // Starts from 0 so that -20003, which is -20000 - 3, must come from the call. The later -3 picks
  // the same item 159.3 without its sign and leaves the code as it was.
  LanguageErrorCode() = 0;
  ShowMessageComp(3, nullptr, 0);
  EXPECT_EQ(LanguageErrorCode(), -20003);
  EXPECT_EQ(shown, (std::vector<std::string>{"158.1", "159.3", ""}));
  ShowMessageComp(-3, P("native"), 17);
  EXPECT_EQ(LanguageErrorCode(), -20003);
  EXPECT_EQ(shown, (std::vector<std::string>{"native", "159.3", "17"}));
}

TEST_F(ErrorReportingTest, OdbcAndSoapMessages) {
  // Starts empty and is resized by the reporters. The 9903 text stays in it, so the 9900 report
  // shows 49.2 as its second line; the SOAP report then replaces it.
  Handle message = NewHandle(0);
  ReportOdbcError(9903, message, nullptr, 0);
  EXPECT_EQ(std::string(*message, GetHandleSize(message)), "49.2");
  EXPECT_EQ(dialogs_.back().lines[0], "Q7 ODBC error");
  ReportOdbcError(9900, message, "HY000", 42);
  EXPECT_EQ(dialogs_.back().lines[3], "SQLState : HY000\r\nNative Error : 42");
  EXPECT_EQ(dialogs_.back().lines[1], "49.2");
  ReportSoapClientError(6, -1, "refused", 7, message);
  EXPECT_EQ(std::string(*message, GetHandleSize(message)), "94.6 : refused");
  EXPECT_EQ(dialogs_.back().lines[1], "94.6 : refused");
  EXPECT_EQ(LanguageErrorCode(), -1);
  DisposeHandle(message);
}

TEST_F(ErrorReportingTest, WebServerNotifications) {
  struct Case {
    OSErr error;
    bool secure;
    const char* text;
  };
  for (const Case& c : {Case{-3212, false, "90.68"}, Case{-3212, true, "90.70"},
                        Case{-1, false, "90.67"}, Case{-1, true, "90.69"}}) {
    std::string logged;
    platform::SetLogSink([&](platform::LogLevel, std::string_view m) { logged += m; });
    NotifyWebServerError(90, c.error, c.secure);
    // The sink captures logged by reference, so it is removed before that string goes out of
    // scope.
    platform::SetLogSink(nullptr);
    EXPECT_EQ(logged, c.text);
  }
  EXPECT_EQ(CountPendingNotifications(), 4);
  NotifyWebServerError(90, noErr, false);
  EXPECT_EQ(CountPendingNotifications(), 4);
  NotificationRequest* r = PostNotification(P("x"), true);
  EXPECT_TRUE(RemoveNotification(&r));
  EXPECT_EQ(r, nullptr);
  EXPECT_FALSE(RemoveNotification(&r));
}

}  // namespace
}  // namespace shell
