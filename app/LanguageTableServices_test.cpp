#include "app/LanguageTableServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/MethodCodeServices.h"
#include "engine/structure/SortOrderSettings.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/MethodTokenizer.h"
#include "language/core/ResetForTests.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/InitApplication.h"
#include "shell/LanguageNameIndexes.h"
#include "shell/ResetForTests.h"

namespace app {
namespace {

// Start-up as the server runs it: after InitApplication a typed command
// name and a constant resolve, and the theme of a command is known.
TEST(LanguageTableServicesTest, StartUpBuildsTheTablesTheTokenizerReads) {
  shell::test::ScratchFolder folder;
  UInt8 themes[] = {2, 0, 1};
  Handle themeBytes = nullptr;
  ASSERT_EQ(PtrToHand(themes, &themeBytes, sizeof themes), noErr);
  folder.WriteResourceFile("App.rsrc",
                           {{'STR#', 8, shell::test::MakeStringList({"DELAY PROCESS", "", "ABS"})},
                            {'STR#', 4, shell::test::MakeStringList({"Math", "Processes"})},
                            {'FON#', 4, themeBytes},
                            {'Q7K#', 100, shell::test::MakeStringList({"Ticks Per Second:60"})}});
  const SInt16 appFile = platform::OpenResFileAtPath(folder.Path("App.rsrc"), fsRdPerm);
  ASSERT_GT(appFile, 0);
  // The server names its application file before the start-up reads the
  // tables from it; a file an earlier test of this program left named would
  // otherwise be read instead.
  shell::AppGlobals().applicationResFile = appFile;
  InstallMethodCodeServices();
  InstallLanguageTableServices();
  shell::InitApplication();
  // A database's own sort order re-sorts the indexes the tokenizer searches.
  ASSERT_NE(SortOrderSettingsHooks().resortLists, nullptr);
  SortOrderSettingsHooks().resortLists();

  const char text[] = "delay process(ticks per second)";
  Handle source = nullptr;
  ASSERT_EQ(PtrToHand(text, &source, Size(std::strlen(text))), noErr);
  Handle code = NewHandleClear(20);
  language::TokenizeMethodText(nullptr, code, source, SInt16(std::strlen(text)), true);
  SInt16 pos = 0;
  language::CodeToken tok;
  language::NextToken(code, &tok, &pos);
  EXPECT_EQ(tok.bytes[0], language::kTokCommand);
  EXPECT_EQ(language::TokenWord(tok.bytes, 2), 1);
  language::NextToken(code, &tok, &pos);
  language::NextToken(code, &tok, &pos);
  EXPECT_EQ(tok.bytes[0], language::kTokConstantName);
  EXPECT_EQ(std::memcmp(tok.bytes + 2, "\x05\x02\x00\x64\x00\x01", 6), 0);
  EXPECT_EQ(shell::LanguageNames().themes.at(1), (std::vector<SInt16>{1}));
  EXPECT_EQ(shell::LanguageNames().themes.at(0), (std::vector<SInt16>{3}));

  RemoveLanguageTableServices();
  EXPECT_EQ(SortOrderSettingsHooks().resortLists, nullptr);
  RemoveMethodCodeServices();
  DisposeHandle(source);
  DisposeHandle(code);
  platform::CloseAllResFiles();
  language::ResetForTests();
  shell::ResetForTests();
  framework::ResetForTests();
}

}  // namespace
}  // namespace app
