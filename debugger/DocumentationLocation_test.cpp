/*
 * Runs both getters through one table of cases against a scratch preferences file, checking the
 * order of preference, application text and built-in default. The rows share that file and the
 * open resource files, so each row rewrites both preferences before it reads, and the row that
 * closes the resources has to come last.
 */
#include "debugger/DocumentationLocation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/structure/PrefResources.h"
#include "framework/system/AppResourcesFixture.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

namespace debugger {
namespace {

std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s) + 1, s[0]);
}

class DocumentationLocationTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    // The preferences file lives in a new folder per test, so stored values cannot leak from one
    // run to another.
    folder_ = platform::test::MakeTempFolder("q7doch");
    ASSERT_FALSE(folder_.empty());
    const std::string prefs = folder_ + "/Q7 Server Prefs";
    ASSERT_EQ(platform::CreateResFileAtPath(prefs), noErr);
    SetPreferencesFilePath(prefs);
  }
  void TearDown() override {
    // The path is cleared before the folder goes, so that no preferences path is left naming a
    // deleted file.
    SetPreferencesFilePath("");
    std::filesystem::remove_all(folder_);
    AppResourcesTest::TearDown();
  }
  std::string folder_;
};

TEST_F(DocumentationLocationTest, ThePreferenceTheTextsThenTheDefaults) {
  struct Row {
    const char* name;
    const char* urlPref;     // null: none stored
    const char* folderPref;  // null: none stored
    bool appTexts;
    const char* url;
    const char* folder;
  };
  const Row rows[] = {
      {"stored", "docs", "Manuals:", true, "docs/", "Manuals:"},
      {"stored with its slash", "http://h/docs/", nullptr, true, "http://h/docs/",
       ":HTML Documentation:"},
      {"application texts", nullptr, nullptr, true, "https://doc.q7server.org/language/",
       ":HTML Documentation:"},
      {"an empty preference", "", "", true, "https://doc.q7server.org/language/",
       ":HTML Documentation:"},
      // Last: the application's resources are closed for it.
      {"built-in defaults", nullptr, nullptr, false, "https://doc.q7server.org/",
       ":Documentation:"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Str255 value = {0};
    for (auto [id, text] : {std::pair{kDocumentationUrlPref, row.urlPref},
                            std::pair{kDocumentationFolderPref, row.folderPref}}) {
      // A null text still writes an empty string instead of skipping the write. Without that,
      // "Manuals:" from the first row would still be stored when the second row expects the
      // application's folder text.
      value[0] = UInt8(text ? std::strlen(text) : 0);
      if (text) std::memcpy(value + 1, text, value[0]);
      ASSERT_EQ(WritePrefString(kDocumentationPrefType, id, value), noErr);
    }
    if (!row.appTexts) platform::CloseAllResFiles();
    Str255 url = {0};
    Str255 folder = {0};
    GetDocumentationURL(url);
    GetDocumentationFolder(folder);
    EXPECT_EQ(Text(url), row.url);
    EXPECT_EQ(Text(folder), row.folder);
  }
}

}  // namespace
}  // namespace debugger
