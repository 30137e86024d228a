/*
 * Tests the waiting window and its text from inside started processes, because the waiter's name
 * comes from the current process record. Each process body stores what it sees in locals of the
 * test, which are checked after Walk. The expected sentences come from the resource file that the
 * fixture opens, so they depend on its strings as well as on the code.
 */
#include "reports/printing/ui/PrinterWaitWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ui/WindowRects.h"
#include "platform/Resources.h"
#include "reports/printing/PrintJob.h"
#include "reports/printing/ui/PrintingDisplays.h"
#include "shell/ProcessCreation.h"
#include "shell/ui/WindowTestSupport.h"

namespace reports {
namespace {

std::string Text(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The waiting window over the window fixture, with the application's
// texts; the waiting process is a process of its own.
class PrinterWaitWindowTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    const char* resources = std::getenv("Q7_RESOURCE_FILE");
    // Without the variable the tests fail here; they are not skipped.
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(resources, fsRdPerm), 0);
    ResetPrintJob();
    InstallPrintingDisplays();
  }
  void TearDown() override {
    RemovePrintingDisplays();
    ResetPrintJob();
    WindowFixture::TearDown();
  }
  // Returns the value GetContextAt takes, which is not the process number. `name` must fit the 255
  // bytes of a Str255.
  SInt16 Named(const char* name, std::function<void()> body) {
    Str255 title;
    title[0] = UInt8(std::strlen(name));
    std::memcpy(title + 1, name, title[0]);
    return shell::StartProcess(
        [body] {
          body();
          // The body runs once, then the process yields for good: it stays alive, so its name can
          // still be looked up by another process.
          for (;;) shell::YieldProcess();
        },
        -1, 256 * 1024, title, 0, shell::kDefaultProcessKind);
  }
};

TEST_F(PrinterWaitWindowTest, AWaiterShowsWhoItWaitsForBelowTheScreensMiddle) {
  SInt16 holder = 0;
  WindowRef window = nullptr;
  std::string title, text, drawn;
  Rect bounds = {0, 0, 0, 0};
  // Started first, so that the waiter's body finds the holder's number already set.
  holder = shell::GetContextAt(Named("Invoices", [] {}))->processNumber;
  Named("Labels", [&] {
    window = OpenPrinterWaitWindow();
    // A failure here leaves only the lambda; the test goes on and its later checks fail on the
    // empty strings.
    ASSERT_NE(window, nullptr);
    Str255 t;
    GetWTitle(window, t);
    title = Text(t);
    GetWindowGlobalBounds(window, &bounds);
    platform::sim::ClearPortDrawLog(GetWindowPort(window));
    DrawPrinterWaitWindow(window, holder);
    // Wrapped text can be logged in several pieces, so they are joined and searched for each name,
    // not for the whole sentence.
    for (const auto& op : platform::sim::PortDrawLog(GetWindowPort(window))) drawn += op.text;
    Str255 s;
    PrinterWaitText(holder, s);
    text = Text(s);
    ClosePrinterWaitWindow(window);
  });
  Walk(3);
  EXPECT_EQ(title, "Waiting for the Printer");
  EXPECT_EQ(text, "The process Labels waits for the printer, in use by Invoices");
  EXPECT_NE(drawn.find("Labels"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("Invoices"), std::string::npos) << drawn;
  Rect screen = {0, 0, 0, 0};
  ASSERT_TRUE(GetMainScreenRect(&screen));
  EXPECT_EQ(bounds.right - bounds.left, 300);
  // Exact only for an even spare width: 640 - 300 leaves 170 on both sides, while 641 would leave
  // 170 and 171.
  EXPECT_EQ((bounds.left - screen.left) - (screen.right - bounds.right), 0) << "centred";
  EXPECT_EQ(bounds.bottom, screen.bottom - 10);
  // More than the border's 4 points, so the line height was not zero.
  EXPECT_GT(bounds.bottom - bounds.top, 4);
}

TEST_F(PrinterWaitWindowTest, WithoutAHolderTheTextEndsAfterTheWaitersPart) {
  std::string text;
  Named("Labels", [&] {
    Str255 s;
    PrinterWaitText(0, s);
    text = Text(s);
  });
  Walk(2);
  // The closing space belongs to the string list's text, not to the missing name.
  EXPECT_EQ(text, "The process Labels waits for the printer, in use by ");
}

}  // namespace
}  // namespace reports
