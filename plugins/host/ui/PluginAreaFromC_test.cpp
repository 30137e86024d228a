// The window and notifier selectors over the real interface: the C test
// plug-in Walk (plugins/loading/testplugins) opens a window showing its
// area routine %Graph, watches a variable in it, hears of its change and
// closes the window, all through the host entry point it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/core/LangValue.h"
#include "language/core/VariableAccess.h"
#include "platform/CodeLibraries.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/host/ui/PluginNotifiers.h"
#include "plugins/host/ui/WindowSelectors.h"
#include "plugins/loading/PluginCalling.h"
#include "plugins/loading/PluginTable.h"
#include "shell/ProcessTable.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowTestSupport.h"

namespace plugins {
namespace {

// Loads the Walk bundle, registers it with its routines and gives it the host's entry point, so
// each test drives compiled plug-in code through the same tables as a real call. plugin_ is the
// table position that RegisterPlugin returned, which Command needs.
class CAreaPluginTest : public shell::test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    InstallPluginWindowServices();
    CreateInterprocessVariables();
    library_ = platform::LoadCodeLibrary(
        platform::BundleExecutablePath(std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle"));
    // A fatal failure here leaves SetUp at once, and the test body is then skipped; TearDown still
    // runs.
    ASSERT_NE(library_, nullptr);
    PluginRegistration registration;
    registration.name = reinterpret_cast<const unsigned char*>("\x04Walk");
    registration.pluginId = 15200;
    registration.connection = library_;
    registration.entry =
        reinterpret_cast<PluginEntryPoint>(platform::FindCodeSymbol(library_, "QsevenPack", true));
    plugin_ = RegisterPlugin(registration);
    RegisterPluginCommand(15200, plugin_, 4, reinterpret_cast<const UInt8*>("\x06%Graph"));
    RegisterPluginCommand(15200, plugin_, 5, reinterpret_cast<const UInt8*>("\x0BOpenGraph:L"));
    // The literal is split because a hex escape takes every hex digit after it: "\x0CC" would be
    // read as one escape, swallowing the C of CloseGraph. The length byte 0x0C is 12, the
    // characters in CloseGraph:L.
    RegisterPluginCommand(15200, plugin_, 6,
                          reinterpret_cast<const UInt8*>("\x0C"
                                                         "CloseGraph:L"));
    // The plug-in must be registered before this call, since the start call passes the address of
    // the data field in its table entry.
    HostStartRecord start{kHostVersion, sizeof(HostStartRecord), kHostStartRecordKind,
                          HostEntryPoint, 0};
    int32_t answer = -1;
    registration.entry(-1, &start, &PluginAt(plugin_)->data, &answer);
  }
  // Windows go first, while the services they were opened with are still installed; the base
  // fixture goes last.
  void TearDown() override {
    shell::ResetExternalWindows();
    RemovePluginWindowServices();
    ReleaseInterprocessVariables();
    ClearPluginTables();
    ResetHostSelectorsForTests();
    WindowFixture::TearDown();
  }
  // Runs one registered command as process 2 and hands back its result, then sets the process
  // number to 0 again.
  SInt32 Command(SInt16 command) {
    uintptr_t result = 0;
    shell::SetCurrentProcessNumber(2);
    EXPECT_TRUE(CallPluginRoutine(plugin_, command, nullptr, &result, false));
    shell::SetCurrentProcessNumber(0);
    return SInt32(result);
  }
  // Reads the library's variable afresh on each call, so a value kept from before a step can be
  // compared with one read after it.
  SInt32 Exported(const char* name) {
    return *static_cast<int32_t*>(platform::FindCodeSymbol(library_, name, false));
  }

  void* library_ = nullptr;
  SInt16 plugin_ = 0;
};

TEST_F(CAreaPluginTest, APluginOpensItsAreaWatchesAVariableAndClosesTheWindow) {
  // These two are assertions because the next check dereferences window entry 1.
  ASSERT_EQ(Command(5), 1);
  ASSERT_EQ(shell::CountExternalWindows(), 1);
  EXPECT_EQ(shell::GetExternalWindowEntry(1)->areaReference, 77);
  EXPECT_GE(Exported("WalkAreaEvents"), 2);  // created, then told so
  const SInt32 before = Exported("WalkNotifications");
  LangValue v;
  v.type = kLongintType;
  v.longint = 5;
  SetTypedVariable(nullptr, kInterprocessScope, reinterpret_cast<const UInt8*>("\x08vWatched"), &v,
                   nullptr, nullptr);
  // Two rounds for one change: the first finds a new stamp, stores it and calls the procedure, the
  // second finds the stamp equal and stays silent. Hence exactly one more notification.
  shell::SetCurrentProcessNumber(2);
  NotifyAllPluginAreas();
  NotifyAllPluginAreas();
  shell::SetCurrentProcessNumber(0);
  EXPECT_EQ(Exported("WalkNotifications"), before + 1);
  EXPECT_EQ(Exported("WalkLastId"), 31);
  EXPECT_EQ(Command(6), 1);
  EXPECT_EQ(shell::CountExternalWindows(), 0);
}

}  // namespace
}  // namespace plugins
