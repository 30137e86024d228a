/*
 * Checks the two connections from the side of their callers: each test writes a small resource
 * file, installs the services, and then goes through the menu hook or the start-up step instead of
 * calling the language directly. The resource file has to stay open until the texts have been
 * read.
 */
#include "app/MethodCodeServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/ProgramNames.h"
#include "platform/Resources.h"
#include "shell/ApplicationSteps.h"
#include "shell/ApplicationTestFiles.h"
#include "shell/LanguageSymbols.h"
#include "shell/ResetForTests.h"
#include "shell/ui/DatabaseMenuBars.h"

namespace app {
namespace {

TEST(MethodCodeServicesTest, MenuItemReferencesResolveThroughTheLanguagesStringReferences) {
  shell::test::ScratchFolder folder;
  folder.WriteResourceFile("Menus.rsrc",
                           {{'STR#', 310, shell::test::MakeStringList({"Open", "Close"})}});
  const SInt16 ref = platform::OpenResFileAtPath(folder.Path("Menus.rsrc"), fsRdPerm);
  ASSERT_GT(ref, 0);
  InstallMethodCodeServices();
  ASSERT_NE(shell::CurrentDatabaseMenuHooks().resolveStringRef, nullptr);
  // Length byte 6, then ":310,2": the second string of list 310, which is "Close".
  const unsigned char reference[] = "\x06:310,2";
  Str255 text = {0};
  shell::CurrentDatabaseMenuHooks().resolveStringRef(reference, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "Close");
  RemoveMethodCodeServices();
  EXPECT_EQ(shell::CurrentDatabaseMenuHooks().resolveStringRef, nullptr);
  CloseResFile(ref);
}

TEST(MethodCodeServicesTest, StartUpReadsTheLanguagesSymbolTexts) {
  shell::test::ScratchFolder folder;
  // Index 38 must exist, so the list has 39 strings; the "?" entries only hold the places between.
  std::vector<std::string> symbols(39, "?");
  symbols[1] = "[";
  symbols[38] = "<>";
  folder.WriteResourceFile("App.rsrc", {{'STR#', 104, shell::test::MakeStringList(symbols)}});
  const SInt16 ref = platform::OpenResFileAtPath(folder.Path("App.rsrc"), fsRdPerm);
  ASSERT_GT(ref, 0);
  InstallMethodCodeServices();
  shell::RunStartupStep(shell::StartupStep::kReadShortKeywords);
  const ConstStringPtr open = shell::LanguageSymbol(shell::kSymbolTableOpen);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(open + 1), open[0]), "[");
  // The prefix is a Pascal string: length byte 2, then the "<>" put at index 38.
  EXPECT_EQ(std::memcmp(InterprocessNamePrefix(), "\x02<>", 3), 0);
  RemoveMethodCodeServices();
  CloseResFile(ref);
  // The step changed state that outlives this test, so both layers are reset for the next one.
  shell::ResetForTests();
  framework::ResetForTests();
}

}  // namespace
}  // namespace app
