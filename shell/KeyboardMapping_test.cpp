/*
 * Checks how the keyboard-mapping file is read and written, with a scratch folder and a fake host
 * standing in for the application. Two tests call the reader and the element class directly. The
 * other two start the framework, whose keyboard calls are routed into ServeKeyboardMappingCall and
 * so reach the file on disk. A test that wants its own file or keyboard layout puts it in place
 * before StartFramework.
 */
#include "shell/KeyboardMapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/FileTestFolder.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlManagerRoot.h"
#include "framework/system/VKeyboardManager.h"
#include "platform/Keyboard.h"
#include "platform/Memory.h"

namespace {

class KeyboardMappingTest : public FileTestFolder {
 protected:
  void SetUp() override {
    FileTestFolder::SetUp();
    // The override is process-wide and stays until TearDown passes an empty string.
    SetKeyboardMappingFolder(colon_);
    platform::sim::ResetKeyboardLayouts();
    FakeHost::Instance().Reset();
  }
  void TearDown() override {
    // The framework ends while the override still names the scratch folder; the override and the
    // base class follow.
    TermFramework();
    SetKeyboardMappingFolder("");
    FileTestFolder::TearDown();
  }
  // Starts the framework over a host that serves the keyboard calls from the file.
  void StartFramework() {
    for (SInt32 sel : {kHostSelNewKeyboardSettings, kHostSelSaveKeyboardSettings,
                       kHostSelReadKeyboardMapping, kHostSelDisposeKeyboardMapping})
      FakeHost::Instance().handlers[sel] = [sel](HostParamBlock* b) {
        // The handlers are stored under the plain selector but pass it on negated, as
        // ServeKeyboardMappingCall takes either form. Each lambda copies sel because it runs after
        // the loop has ended.
        ServeKeyboardMappingCall(-sel, b);
      };
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// An element without text does not end the search, so 1040 is found behind an empty one. An
// element nested inside A is not looked at and gives -2.
TEST_F(KeyboardMappingTest, ForcedDialect) {
  struct Case {
    const char* name;
    const char* file;  // null: no file
    SInt16 dialect;
  } cases[] = {
      {"plain", "<KeyboardMapping><ForceDialect>1036</ForceDialect></KeyboardMapping>", 1036},
      {"any case", "<KeyboardMapping><forceDIALECT> 1031 </forceDIALECT></KeyboardMapping>", 1031},
      {"any root", "<Settings><ForceDialect>1049</ForceDialect></Settings>", 1049},
      {"empty element", "<KeyboardMapping><ForceDialect/></KeyboardMapping>", -2},
      {"empty then set",
       "<KeyboardMapping><ForceDialect></ForceDialect><ForceDialect>1040</ForceDialect>"
       "</KeyboardMapping>",
       1040},
      {"not a number", "<KeyboardMapping><ForceDialect>French</ForceDialect></KeyboardMapping>",
       -2},
      {"too deep", "<KeyboardMapping><A><ForceDialect>1036</ForceDialect></A></KeyboardMapping>",
       -2},
      {"none", "<KeyboardMapping><Version>2</Version></KeyboardMapping>", -2},
      {"not XML", "ForceDialect=1036", -2},
      {"doctype refused",
       "<!DOCTYPE KeyboardMapping SYSTEM \"http://example.invalid/x.dtd\">"
       "<KeyboardMapping><ForceDialect>1036</ForceDialect></KeyboardMapping>",
       -2},
      {"no file", nullptr, -2},
  };
  for (const Case& c : cases) {
    // Each round starts without a file, so the case with a null text cannot read what the previous
    // case wrote.
    std::filesystem::remove(Posix("KeyboardMapping.xml"));
    if (c.file) WriteFile("KeyboardMapping.xml", c.file);
    EXPECT_EQ(ReadForcedDialect(), c.dialect) << c.name;
  }
}

// A row fills in just the column its field sets. Numbers are read from the front of the text, so
// "12abc" gives 12, and "ByID" without its blank is not a mode name.
TEST_F(KeyboardMappingTest, KeyboardElementFields) {
  struct Case {
    SInt32 field;
    const char* text;
    SInt32 dialect, id;
    SInt16 mode;
  } cases[] = {
      {3, "by id", 0, 0, kKeyboardMapById},
      {3, "BY NAME", 0, 0, kKeyboardMapByName},
      {3, "None", 0, 0, kKeyboardMapNone},
      {3, "ByID", 0, 0, kKeyboardMapNone},
      {4, "abc", 0, 0, 0},
      {4, "-17920", 0, -17920, 0},
      {4, "12abc", 0, 12, 0},
      {1, "1036", 1036, 0, 0},
  };
  for (const Case& c : cases) {
    VXmlKeyboardMapping m;
    // Start values that no row expects, so a result of 0 proves a write: had "abc" left the id
    // alone, 99 would remain.
    m.mode = 7;
    m.keyboardId = 99;
    ASSERT_TRUE(m.SetFieldValue(c.field, c.text));
    const SInt32 got = c.field == 3 ? m.mode : c.field == 4 ? m.keyboardId : m.dialect;
    const SInt32 want = c.field == 3 ? c.mode : c.field == 4 ? c.id : c.dialect;
    EXPECT_EQ(got, want) << c.text;
  }
  VXmlKeyboardMapping m;
  std::string out = "kept";
  m.mode = 9;
  EXPECT_TRUE(m.GetFieldValue(3, &out));
  EXPECT_EQ(out, "kept");  // an unknown mode leaves the text
  EXPECT_FALSE(m.GetFieldName(6, &out));
  EXPECT_FALSE(m.SetFieldValue(0, "x"));
}

TEST_F(KeyboardMappingTest, AMissingFileIsWrittenFromTheBuiltInTable) {
  StartFramework();
  const std::string text = ReadFile("KeyboardMapping.xml");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("DC_ENGLISH_US = 1033\r\n"), std::string::npos);
  EXPECT_NE(text.find("<Version>2</Version>"), std::string::npos);
  EXPECT_NE(text.find("<Enable_Keyboard_Switching>1</Enable_Keyboard_Switching>"),
            std::string::npos);
  EXPECT_NE(text.find("<KeyBoardSync>-1</KeyBoardSync>"), std::string::npos);
  // The bracket right after the name keeps the KeyboardID and KeyboardName elements out of the
  // count.
  EXPECT_EQ(Count(text, "<Keyboard>"), 105u);
  EXPECT_EQ(text.find("urn:q7server"), std::string::npos);  // written without namespace

  // Read back, the file gives the same settings and is not written again.
  Handle h = ReadKeyboardMappingHandle();
  const KeyboardSettingsHeader header = ReadKeyboardSettingsHeader(h);
  EXPECT_EQ(header.version, 2);
  EXPECT_EQ(header.entryCount, 105);
  DisposeKeyboardMappingHandle(h);
  TermFramework();
  // Drops the calls of the first start, which had to save the file, so that the count below covers
  // the second start alone.
  FakeHost::Instance().calls.clear();
  StartFramework();
  const auto& calls = FakeHost::Instance().calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), -kHostSelSaveKeyboardSettings), 0);
  EXPECT_EQ(Framework().intlRoot->GetKeyboardManager()->GetSettings()->GetList().size(), 105u);
}

TEST_F(KeyboardMappingTest, AnEditedFileDecides) {
  WriteFile("KeyboardMapping.xml",
            "<KeyboardMapping><Version>3</Version>"
            "<Enable_Keyboard_Switching>1</Enable_Keyboard_Switching>"
            "<KeyBoardSync>5</KeyBoardSync><Mapping>"
            "<Keyboard><DialectCode>1036</DialectCode><DialectName>DC_FRENCH</DialectName>"
            "<MappingMode>by id</MappingMode><KeyboardID>1</KeyboardID>"
            "<KeyboardName>Anything</KeyboardName></Keyboard>"
            "<Keyboard><DialectCode>1031</DialectCode><MappingMode>By ID</MappingMode>"
            "<KeyboardID>German</KeyboardID></Keyboard>"
            "</Mapping></KeyboardMapping>");
  // The layout shares the number 1 with the first entry but not its name "Anything", so the change
  // to dialect 1036 below relies on the match by ID.
  platform::sim::AddKeyboardLayout("French", 1, 0);
  StartFramework();
  VKeyboardManager* k = Framework().intlRoot->GetKeyboardManager();
  const auto& list = k->GetSettings()->GetList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->mode, kKeyboardMapById);
  EXPECT_EQ(list[1]->keyboardId, 0);  // not a number
  EXPECT_EQ(k->GetKeyboardSync(), 5);
  EXPECT_TRUE(Framework().intlRoot->SetCurrentDialect(1036, false));

  // Reads the file anew, apart from the manager's settings, and hands the caller an object to
  // delete.
  std::unique_ptr<VKeyboardSettings> old(NewKeyboardSettingsObject());
  EXPECT_EQ(old->version, 3);
  ASSERT_EQ(old->list.size(), 2u);
  EXPECT_EQ(old->list[0]->dialectName, "DC_FRENCH");
}

}  // namespace
