#include "app/MethodCodeServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Resources.h"
#include "shell/ApplicationTestFiles.h"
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
  const unsigned char reference[] = "\x06:310,2";
  Str255 text = {0};
  shell::CurrentDatabaseMenuHooks().resolveStringRef(reference, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "Close");
  RemoveMethodCodeServices();
  EXPECT_EQ(shell::CurrentDatabaseMenuHooks().resolveStringRef, nullptr);
  CloseResFile(ref);
}

}  // namespace
}  // namespace app
