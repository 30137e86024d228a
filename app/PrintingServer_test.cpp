// Printing in the running program: the server makes its default print record
// at start-up, and print jobs never write over the database's own files.
#include <gtest/gtest.h>

#include <string>

#include "app/PrintingServices.h"
#include "app/ServerHarnessForTests.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/PrintRecords.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"

namespace {

// The server runs as a child process, so the test can judge the start-up step only by its output,
// which it reads after the stop. The success line is logged only when MakeDefaultPrintRecord
// returned noErr.
TEST(PrintingServer, TheServerStartsWithItsDefaultPrintRecord) {
  apptest::ServerHarness harness;
  ASSERT_TRUE(harness.Start());
  ASSERT_TRUE(harness.StopWithInterrupt()) << harness.server().output();
  const std::string log = harness.server().output();
  EXPECT_NE(log.find("the default print record is made for Q7 Server Printer"), std::string::npos)
      << log;
  // The search is case-sensitive, so the success line, which begins with a lowercase "printing:",
  // doesn't match here.
  EXPECT_EQ(log.find("Printing:"), std::string::npos) << "a printing error at start-up:\n" << log;
}

TEST(PrintingServer, TheDatabasesOwnFilesAreKnownByFolderAndName) {
  // A reference to the table that IsDatabaseOwnFile reads itself, hence the saved copy: changes
  // made here would otherwise reach later tests in this process.
  auto& hooks = shell::CurrentAppFolderHooks();
  const shell::AppFolderHooks saved = hooks;
  hooks.structureFile = [](FSRef* file) {
    return FSMakeRefFromColonPath("Startup:srv:db:Base.Q7B", file) == noErr;
  };
  hooks.dataFile = [](FSRef* file) {
    return FSMakeRefFromColonPath("Startup:srv:data:Invoices.Q7D", file) == noErr;
  };
  struct Case {
    const char* path;
    bool own;
  };
  // A match needs the same folder and either the same name or the stem plus a dot. From "Base.Q7B"
  // the stem is "base", so "base.rsr" matches "base." while "Base report.pdf" has a space there
  // and doesn't. "Base.Q7B" in the data folder fails because that folder is compared only with
  // "Invoices".
  const Case cases[] = {
      {"Startup:srv:db:Base.Q7B", true},         {"Startup:srv:db:base.rsr", true},
      {"Startup:srv:data:Invoices.Q7D", true},   {"Startup:srv:data:Invoices.Q7L", true},
      {"Startup:srv:db:Base report.pdf", false}, {"Startup:srv:db:Other.pdf", false},
      {"Startup:srv:out:Base.Q7B", false},       {"Startup:srv:data:Base.Q7B", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FSRef file;
    ASSERT_EQ(FSMakeRefFromColonPath(c.path, &file), noErr);
    EXPECT_EQ(app::IsDatabaseOwnFile(file), c.own);
  }
  hooks = saved;
  // This path counted as the database's own above, so a false answer now can come only from the
  // two null hooks, which the check skips.
  FSRef any;
  ASSERT_EQ(FSMakeRefFromColonPath("Startup:srv:db:Base.Q7B", &any), noErr);
  hooks.structureFile = nullptr;
  hooks.dataFile = nullptr;
  EXPECT_FALSE(app::IsDatabaseOwnFile(any)) << "no database open";
  hooks = saved;
}

// In this process: a job sent to the printer lands in "Printed" of the
// application data folder, named after the job, one number further each time.
TEST(PrintingServer, ThePrinterWritesIntoPrintedInTheApplicationDataFolder) {
  const std::string dir = platform::test::MakeTempFolder("q7printed.");
  ASSERT_FALSE(dir.empty());
  // The data folder's name comes from the shipped resources.
  ASSERT_NO_FATAL_FAILURE(apptest::StartFrameworkOverShippedResources(dir));
  // Sets the printedFolder hook that leads to the "Printed" folder, so it has to precede the first
  // document.
  app::InstallPrintingServices();

  PrintRecord record = NewPrintRecord();
  RetainPrintSession();
  ASSERT_EQ(ValidatePrintRecordNow(record), noErr);
  CFStringRef name = CFStringCreateWithCString(nullptr, "Invoices", kCFStringEncodingUTF8);
  ASSERT_EQ(PMPrintSettingsSetJobName(GetPrintRecordSettings(record), name), noErr);
  CFRelease(name);
  // Both rounds use the same record and job name, so the step from "Invoices 1.pdf" to "Invoices
  // 2.pdf" must come from the printing side.
  for (int job = 1; job <= 2; ++job) {
    PrintPortRecord* port = BeginPrintSessionDocument(record);
    ASSERT_EQ(GetPrintSessionError(), noErr);
    BeginPrintSessionPage(port, nullptr);
    EndPrintSessionPage(port);
    EndPrintSessionDocument(port);
    EXPECT_EQ(GetPrintSessionError(), noErr);
    DisposePrintPort(&port);
    const std::string printed = dir + "/Q7/Printed/Invoices " + std::to_string(job) + ".pdf";
    // Only the signature that opens a PDF is compared; the page is left blank.
    EXPECT_EQ(platform::test::ReadWholeFile(printed).substr(0, 4), "%PDF") << printed;
  }
  ReleasePrintSession();
  DisposePrintHandle(&record);

  app::RemovePrintingServices();
  shell::ResetAppFoldersForTests();
  TermFramework();
  platform::CloseAllResFiles();
  EXPECT_TRUE(platform::test::RemoveTempFolder(dir));
}

}  // namespace
