// The native code module as the server wires it: the start-up's host block,
// the opening's module step on a structure carrying a module, its unloading
// at the quit, and the opening's log line on methods without tokenized code.
#include "app/CodeModuleServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/LanguageServices.h"
#include "app/MethodStructureForTests.h"
#include "debugger/ProcessDebugger.h"
#include "engine/structure/DatabaseOpening.h"
#include "engine/structure/PseudoResources.h"
#include "framework/system/FrameworkGlobals.h"
#include "language/core/LangValue.h"
#include "language/core/MethodLookup.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/module/CompiledModuleFixture.h"
#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "plugins/host/ComponentModules.h"
#include "shell/ApplicationSteps.h"
#include "shell/InitApplication.h"
#include "shell/ResetForTests.h"

namespace app {
namespace {

namespace lm = language::module;
using lm::testing::CompiledModuleFixture;

// The start-up as the server runs it lays the host block out in the
// module's model memory, in the step the call chains start in.
TEST(CodeModuleStartupTest, InitApplicationLaysOutTheHostBlock) {
  ASSERT_EQ(lm::CompiledHost().hostInterfaceAddress, 0u);
  InstallLanguageServices();
  shell::InitApplication();
  const UInt32 block = lm::CompiledHost().hostInterfaceAddress;
  ASSERT_NE(block, 0u);
  const UInt8* bytes = lm::CompiledHost().map.Resolve(block, lm::kHostInterfaceBytes);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(platform::ReadBE16(bytes + lm::kInterfaceVersionOffset), lm::kHostInterfaceVersion);
  for (UInt32 i = 0; i < lm::kHostInterfaceCodeAddresses; ++i)
    EXPECT_EQ(platform::ReadBE32(bytes + lm::kInterfaceFirstCodeAddress + 4 * i), 0u) << i;
  EXPECT_EQ(platform::ReadBE32(bytes + lm::kInterfaceFirstWordAddress),
            block + lm::kHostInterfaceBytes);

  RemoveLanguageServices();
  EXPECT_EQ(lm::CompiledHost().hostInterfaceAddress, 0u);
  EXPECT_EQ(lm::CompiledHost().map.BlockCount(), 0u);
  shell::ResetForTests();
  language::ResetForTests();
  debugger::ResetForTests();
  framework::ResetForTests();
  platform::CloseAllResFiles();
}

// The structure's resources of a module, its 'TPQ7' 0 aside (the structure's
// method list is its own).
void ModuleIntoStructure(const CompiledModuleFixture& module) {
  for (const auto& [key, bytes] : module.resources) {
    if (key.first == lm::kRoutineNamesType) continue;
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    AddPseudoResource(h, key.first, key.second);
  }
}

// Each case opens a structure of its own.
class CodeModuleOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink(
        [this](platform::LogLevel, std::string_view line) { log_.emplace_back(line); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    RemoveCodeModuleServices();
  }
  // A new structure, current, with the services installed (closing the one
  // before reset the opening's hooks) and the host block laid out (a module
  // fixture's end takes the host's state with it).
  void OpenStructure(apptest::MethodStructureForTests& structure) {
    structure.Open();
    InstallCodeModuleServices();
    InitCodeModuleHostBlock();
  }
  // The lines that start as the given text.
  std::vector<std::string> LinesStartingWith(const std::string& start) const {
    std::vector<std::string> found;
    for (const std::string& line : log_)
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  }

  std::vector<std::string> log_;
};

TEST_F(CodeModuleOpeningTest, TheOpeningLoadsTheModulesDataAndRefusesADamagedOne) {
  struct Case {
    const char* name;
    void (*damage)(CompiledModuleFixture& module);
    SInt16 result;
    bool loaded;
  };
  const Case cases[] = {
      {"no module", [](CompiledModuleFixture& m) { m.Remove('MPPC', 0); }, 0, false},
      {"a module", [](CompiledModuleFixture&) {}, 0, true},
      {"no interprocess variable table", [](CompiledModuleFixture& m) { m.Remove('VART', 0); }, 3,
       false},
      {"a header cut short",
       [](CompiledModuleFixture& m) {
         m.resources[{'MPPC', 0}].resize(40);
       },
       3, false},
      {"a module base outside the image",
       [](CompiledModuleFixture& m) { m.SetHeaderWord(lm::kModuleBaseOffset, 4000); }, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::MethodStructureForTests structure;
    OpenStructure(structure);
    CompiledModuleFixture module;
    c.damage(module);
    ModuleIntoStructure(module);
    ASSERT_EQ(PseudoResError(), noErr);
    const UInt32 hostBlock = lm::CompiledHost().hostInterfaceAddress;
    ASSERT_NE(hostBlock, 0u);

    EXPECT_EQ(LoadStructureModules(), c.result);
    EXPECT_EQ(lm::CompiledModuleBase() != 0, c.loaded);
    // The runtime routines reach the server only while a module is loaded.
    EXPECT_EQ(CodeModuleSeamsInstalled(), c.loaded);
    // Whatever the module, its methods run interpreted.
    EXPECT_FALSE(CodeRunnerActive());
    if (!c.loaded) {
      // Nothing of a refused module stays: the host block alone is mapped.
      EXPECT_EQ(lm::CompiledHost().map.BlockCount(), 1u);
      EXPECT_EQ(lm::CompiledHost().routineTable, nullptr);
      structure.Close();
      continue;
    }
    EXPECT_EQ(lm::CompiledHeaderWord(lm::kHostInterfaceAddress), hostBlock);
    // The interprocess variables are laid out: AB is found by name.
    const unsigned char ab[] = "\002AB";
    language::CompiledNameArg() = const_cast<unsigned char*>(ab);
    lm::testing::CallCompiledHost(lm::kInterprocessVariableByName);
    EXPECT_EQ(UInt32(language::CompiledLongArg()),
              lm::CompiledModuleBase() + CompiledModuleFixture::kAbOffset);
    language::CompiledNameArg() = nullptr;
    EXPECT_NE(lm::CompiledHost().segmentOrder, nullptr);

    // Closing the database lets the module go; the routine tables stay
    // until the last quit, which takes the host block with them.
    shell::RunQuitStep(shell::QuitStep::kUnloadCodeModule, false);
    EXPECT_EQ(lm::CompiledModuleBase(), 0u);
    EXPECT_FALSE(CodeModuleSeamsInstalled());
    EXPECT_EQ(lm::CompiledHost().segmentOrder, nullptr);
    EXPECT_EQ(lm::CompiledHost().hostInterfaceAddress, hostBlock);
    shell::RunQuitStep(shell::QuitStep::kUnloadCodeModule, true);
    EXPECT_EQ(lm::CompiledHost().map.BlockCount(), 0u);
    EXPECT_EQ(lm::CompiledHost().routineTable, nullptr);
    structure.Close();
  }
}

// The component modules come first in the module step: their version
// decides results 1 and 2, and a loaded one lives until the close.
TEST_F(CodeModuleOpeningTest, ComponentModulesAnswerTooOldAndTooNew) {
  struct Case {
    SInt32 version;
    SInt16 result;
  };
  for (const Case& c : {Case{511, 1}, Case{1024, 2}, Case{769, 0}}) {
    SCOPED_TRACE(c.version);
    apptest::MethodStructureForTests structure;
    OpenStructure(structure);
    plugins::Module module;
    module.version = c.version;
    module.names[0] = "Accounts";
    const std::vector<UInt8> image = plugins::WriteModule(module);
    Handle h = NewHandle(Size(image.size()));
    std::memcpy(*h, image.data(), image.size());
    AddPseudoResource(h, plugins::kModuleResourceType, 1);
    ASSERT_EQ(PseudoResError(), noErr);

    EXPECT_EQ(LoadStructureModules(), c.result);
    EXPECT_EQ(plugins::CurrentModuleManager() != nullptr, c.result == 0);
    shell::RunQuitStep(shell::QuitStep::kUnloadCodeModule, false);
    EXPECT_EQ(plugins::CurrentModuleManager(), nullptr);
    structure.Close();
  }
}

TEST_F(CodeModuleOpeningTest, AModuleLoadedAgainLeavesNothingOfTheFirst) {
  apptest::MethodStructureForTests structure;
  OpenStructure(structure);
  CompiledModuleFixture module;
  ModuleIntoStructure(module);
  ASSERT_EQ(LoadStructureModules(), 0);
  const size_t blocks = lm::CompiledHost().map.BlockCount();
  const UInt32 first = lm::CompiledModuleBase();
  ASSERT_EQ(LoadStructureModules(), 0);
  EXPECT_NE(lm::CompiledModuleBase(), first);
  EXPECT_EQ(lm::CompiledHost().map.BlockCount(), blocks);
  UnloadCodeModule();
  UnloadCodeModule();
  EXPECT_EQ(lm::CompiledModuleBase(), 0u);
  structure.Close();
}

// A project method list of the given names and code ids.
void ModuleMethodList(const std::vector<std::pair<std::string, SInt16>>& methods) {
  Handle list = NewHandleClear(Size(methods.size()) * language::kMethodEntrySize);
  for (size_t i = 0; i < methods.size(); ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*list) + i * language::kMethodEntrySize;
    entry[0] = UInt8(methods[i].first.size());
    std::memcpy(entry + 1, methods[i].first.data(), methods[i].first.size());
    platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(methods[i].second));
  }
  auto& state = language::ProjectMethodList();
  state.table = list;
  state.count = SInt16(methods.size());
}

TEST_F(CodeModuleOpeningTest, TheOpeningSaysWhichMethodsHaveNoTokenizedCode) {
  const std::string start = "the structure carries native code";
  struct Case {
    const char* name;
    bool module;
    std::vector<std::pair<std::string, SInt16>> methods;
    const char* line;  // nullptr: no line
  };
  std::vector<std::pair<std::string, SInt16>> many;
  for (int i = 0; i < 23; ++i) many.push_back({"M" + std::to_string(i), 0});
  const Case cases[] = {
      {"no module", false, {{"Alpha", 0}}, nullptr},
      {"every method has code",
       true,
       {{"Alpha", 300}},
       "its methods run from their tokenized code, which 0 project method(s) lack"},
      {"an id of 0 and an id without code",
       true,
       {{"Alpha", 300}, {"Beta", 0}, {"Gamma", 301}},
       "which 2 project method(s) lack: \"Beta\", \"Gamma\""},
      {"more than twenty", true, many,
       "which 23 project method(s) lack: \"M0\", \"M1\", \"M2\", \"M3\", \"M4\", \"M5\", \"M6\", "
       "\"M7\", \"M8\", \"M9\", \"M10\", \"M11\", \"M12\", \"M13\", \"M14\", \"M15\", \"M16\", "
       "\"M17\", \"M18\", \"M19\" and 3 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::MethodStructureForTests structure;
    OpenStructure(structure);
    log_.clear();
    if (c.module) ModuleIntoStructure(CompiledModuleFixture());
    Handle code = NewHandleClear(10);  // an empty text method
    AddPseudoResource(code, language::kMethodCodeType, 300);
    ModuleMethodList(c.methods);
    NoteMethodsWithoutCode();
    DisposeHandle(language::ProjectMethodList().table);
    language::ProjectMethodList() = language::ProjectMethodListState{};
    structure.Close();
    const std::vector<std::string> lines = LinesStartingWith(start);
    if (c.line == nullptr) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::strlen(c.line)), c.line) << "ends there";
  }
}

}  // namespace
}  // namespace app
