// A structure open in memory, an application preferences file and an
// "application" resource file in a scratch folder, for the tests of the
// settings the Database Properties dialog edits. The application file is
// either the compiled Q7Server.rsrc (the resources we ship) or an empty one
// that a test fills with exactly the resources it needs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/SortOrder.h"
#include "framework/system/TextSettings.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace prefsettingstest {

class PreferenceSettingsTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7prefset");
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(platform::CreateResFileAtPath(folder_ + "/Prefs"), noErr);
    SetPreferencesFilePath(folder_ + "/Prefs");
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_GT(structure_, 0);
    SetBaseFile(FindPseudoResFile(structure_));
  }
  void TearDown() override {
    while (AuxResFileNesting() > 0) CloseAuxResFile();
    SetPreferencesFilePath("");
    platform::CloseAllResFiles();
    ClearCustomSortTables();
    TextSettings().database = DatabaseTextSettings{};
    SetBaseFile(nullptr);
    PseudoResTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // The resources we ship, as the current resource file.
  void OpenShippedResources() {
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(path, fsRdPerm), 0);
  }
  // An empty application file, current; Add puts resources into it.
  void OpenEmptyApplication() {
    const std::string path = folder_ + "/App.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    app_ = platform::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GT(app_, 0);
  }
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes, const std::string& name = "") {
    UseResFile(app_);
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    Str255 pname;
    pname[0] = UInt8(name.size());
    std::memcpy(pname + 1, name.data(), name.size());
    AddResource(h, type, id, pname);
  }
  static std::vector<UInt8> Words(std::initializer_list<int> words) {
    std::vector<UInt8> out;
    for (int w : words) {
      out.push_back(UInt8(UInt16(w) >> 8));
      out.push_back(UInt8(w));
    }
    return out;
  }
  // An 'STR#' resource's bytes.
  static std::vector<UInt8> StringList(const std::vector<std::string>& items) {
    std::vector<UInt8> out{UInt8(items.size() >> 8), UInt8(items.size())};
    for (const std::string& s : items) {
      out.push_back(UInt8(s.size()));
      out.insert(out.end(), s.begin(), s.end());
    }
    return out;
  }
  // The bytes of a structure pseudo-resource (empty when absent).
  static std::vector<UInt8> StructureBytes(ResType type, SInt16 id) {
    Handle h = Get1PseudoResource(type, id);
    if (!h || !*h) return {};
    return std::vector<UInt8>(*h, *h + GetHandleSize(h));
  }

  std::string folder_;
  SInt16 structure_ = 0;
  SInt16 app_ = 0;
};

// The same with the framework up, for code that takes its blocks from the
// framework's memory manager.
class PreferenceFrameworkTest : public PreferenceSettingsTest {
 protected:
  void SetUp() override {
    PreferenceSettingsTest::SetUp();
    ASSERT_EQ(InitFramework(nullptr, 0), noErr);
  }
  void TearDown() override {
    TermFramework();
    PreferenceSettingsTest::TearDown();
  }
};

}  // namespace prefsettingstest
