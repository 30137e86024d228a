/*
 * Checks the tip look-ups on resource files made in a temporary folder: reference parsing, loading
 * and releasing of the entry table, damaged tables, the key set and the order in which GetTipText
 * asks its sources. Small helpers build the resource bytes by hand, and the fixture opens an
 * application file whose 'STR#' 100 holds "first", "second" and "third". The managers, hooks and
 * process context are global, so the fixture puts them back after a test. A file handed to an
 * owning manager is first released from its unique_ptr, because that manager deletes it.
 */
#include "debugger/TipsManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/DebuggerHooks.h"
#include "engine/index/relations/TextReferences.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/VMacResFile.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/TaskUser.h"

namespace debugger {
namespace {

// The length must fit in one byte, so a text may have at most 255 characters.
std::string PStr(const std::string& text) { return std::string(1, char(text.size())) + text; }

// An 'STR#' body is a big-endian 16-bit count, then the length-prefixed items: {"first"} gives 00
// 01, 05 and the five letters.
std::string StrList(std::initializer_list<const char*> items) {
  std::string s;
  s.push_back(char(items.size() >> 8));
  s.push_back(char(items.size() & 0xFF));
  for (const char* i : items) s += PStr(i);
  return s;
}

// 'LiHe' entries: the text in 16 bytes (length first), then the key.
struct Entry {
  const char* text;
  SInt16 key;
};
std::string EntryTable(std::initializer_list<Entry> entries) {
  std::string s;
  for (const Entry& e : entries) {
    std::string text = PStr(e.text);
    // Padded with zeros to the fixed width: "Help text" becomes 09, nine letters and six zeros.
    // With the two key bytes that makes the 18 of kTipEntrySize.
    text.resize(16, '\0');
    s += text;
    // Shifted as unsigned, so a negative key gives its two's complement bytes: -2 is stored as FF
    // FE.
    s.push_back(char(UInt16(e.key) >> 8));
    s.push_back(char(e.key & 0xFF));
  }
  return s;
}

// A resource file that counts how often the entry table is loaded and
// released.
class CountingResFile : public VMacResFile {
 public:
  using VMacResFile::VMacResFile;
  Handle GetResource(ResType type, SInt16 id, bool* held) override {
    Handle h = VMacResFile::GetResource(type, id, held);
    // A request that finds nothing is not counted, so loads and releases can be compared one to
    // one.
    if (type == kTipEntriesType && h) ++loads;
    return h;
  }
  void ReleaseResource(Handle h) override {
    // The id is read before the base class releases the handle. The type is not compared, so a
    // counted file should hold no other resource with id 0.
    if (GetResourceId(h) == 0) ++releases;
    VMacResFile::ReleaseResource(h);
  }
  int loads = 0;
  int releases = 0;
};

void* gExpectedContext = nullptr;

// "<Name>" becomes "World" when it is asked with the object's resource.
bool ResolveName(const std::string& reference, SInt16, const RecordBuffer*, void* context,
                 std::string* text) {
  // Compared by address: the context must be the very handle given to GetTipText. A refusal leaves
  // the reference in the text as it was typed.
  if (reference != "Name" || context != gExpectedContext) return false;
  *text = "World";
  return true;
}

class TipsTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    platform::sim::ResetMemoryHooks();
    framework::ResetForTests();
    FakeHost::Instance().Reset();
    ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
    dir_ = platform::test::MakeTempFolder("q7tips-");
    ASSERT_FALSE(dir_.empty());
    app_ = Make("app.rsrc");
    Add(app_.get(), 'STR#', 100, StrList({"first", "second", "third"}));
    // From here on ApplicationStringItem, and with it a reference such as ":100,2", reads this
    // file.
    shell::AppGlobals().applicationResFile = app_->GetReference();
  }
  void TearDown() override {
    // Deleted before Tips() is overwritten: the assignment only nulls the pointers, and the
    // managers would leak.
    DeleteDesignTips();
    DeleteModuleTips();
    Tips() = TipsState{};
    CurrentDebuggerHooks().applicationDialogResFile = nullptr;
    SetTextReferenceResolver(nullptr);
    // The context may point to a local of the test that has just ended, so it must not stay set.
    platform::gProcessGlobals.processContext = nullptr;
    shell::AppGlobals().applicationResFile = 0;
    // The files are closed before their folder is removed.
    files_.clear();
    app_.reset();
    platform::CloseAllResFiles();
    platform::test::RemoveTempFolder(dir_);
    framework::ResetForTests();
    PseudoResTest::TearDown();
  }

  template <typename File = VMacResFile>
  std::unique_ptr<File> Make(const char* name) {
    auto file = std::make_unique<File>(FSRef{dir_ + "/" + name}, 1);
    EXPECT_TRUE(file->IsOpen());
    return file;
  }
  static void Add(VResourceFile* f, ResType type, SInt16 id, const std::string& data) {
    // AddResource answers with the id on success. A failed assertion leaves only this helper, and
    // the test itself runs on.
    ASSERT_EQ(f->AddResource(type, id, nullptr, data.data(), SInt32(data.size())), id);
  }

  std::string dir_;
  std::unique_ptr<VMacResFile> app_;
  std::vector<std::unique_ptr<VMacResFile>> files_;
};

TEST_F(TipsTest, StringReferencesParseOnlyInTheirOneForm) {
  struct Case {
    const char* text;
    bool parses;
    SInt16 list, item;
  } cases[] = {
      {":100,3", true, 100, 3}, {":-4,2", true, -4, 2}, {"plain", false, 0, 0},
      {":100", false, 0, 0},    {":0,3", false, 0, 0},  {":100,0", false, 0, 0},
      {":1,2x", false, 0, 0},   {":,3", false, 0, 0},   {":99999,1", false, 0, 0},
      {"100,3", false, 0, 0},   {":1,-2", true, 1, -2},
  };
  // The refusals cover a missing item, a zero, trailing text, an empty number and a number beyond
  // 16 bits. A minus is accepted in either place, as in ":-4,2" and ":1,-2".
  for (const Case& c : cases) {
    Str255 p;
    p[0] = UInt8(std::strlen(c.text));
    std::memcpy(p + 1, c.text, p[0]);
    // A failed parse writes neither output, so these zeros must still be there for the refused
    // texts.
    SInt16 list = 0, item = 0;
    EXPECT_EQ(ParseTipStringRef(p, &list, &item), c.parses) << c.text;
    EXPECT_EQ(list, c.list) << c.text;
    EXPECT_EQ(item, c.item) << c.text;
  }
}

TEST_F(TipsTest, LookUpsWhileNotOpenedLoadAndReleaseTheTableEachTime) {
  auto* structure = Make<CountingResFile>("structure.rsrc").release();
  Add(structure, kTipEntriesType, 0, EntryTable({{"Help text", 7}, {":100,3", 8}}));
  DesignTipsManager manager(structure, true);
  char text[64];
  ASSERT_TRUE(manager.FindEntryText(7, text, sizeof text));
  EXPECT_STREQ(text, "Help text");
  SInt16 list = 0, item = 0;
  ASSERT_TRUE(manager.FindEntryRef(8, &list, &item));
  EXPECT_EQ(list, 100);
  EXPECT_EQ(item, 3);
  EXPECT_FALSE(manager.FindEntryRef(7, &list, &item)) << "a plain text is no reference";
  EXPECT_FALSE(manager.FindEntryText(9, text, sizeof text));
  // Two look-ups that succeed and two that fail: each loads the table once and releases it once.
  EXPECT_EQ(structure->loads, 4);
  EXPECT_EQ(structure->releases, 4);
  // Releasing the table also sets the count to 0, although the file holds two entries.
  EXPECT_EQ(manager.EntryCount(), 0);

  // Opened, the table stays loaded between look-ups.
  EXPECT_TRUE(manager.Open());
  EXPECT_FALSE(manager.Open());
  EXPECT_TRUE(manager.FindEntryText(7, text, 4));
  EXPECT_STREQ(text, "Hel") << "cut to size - 1";
  EXPECT_TRUE(manager.FindEntryText(8, text, sizeof text));
  // Open made the fifth load; the second Open and both look-ups added none.
  EXPECT_EQ(structure->loads, 5);
  EXPECT_EQ(manager.EntryCount(), 2);
  manager.Close();
  EXPECT_EQ(structure->releases, 5);
  EXPECT_FALSE(manager.IsOpened());
}

TEST_F(TipsTest, DamagedEntryTablesAreReadWithinTheirBytes) {
  auto* structure = Make("damaged.rsrc").release();
  // A length byte past the 15 characters, and a trailing partial entry.
  std::string table = EntryTable({{"0123456789ABCDE", 3}});
  // FindEntry cuts the length to 15, so the 200 cannot carry the copy into the key or past the
  // entry.
  table[0] = char(200);
  // The table now has 28 bytes, and 28 / 18 leaves one whole entry.
  table += std::string(10, 'x');
  Add(structure, kTipEntriesType, 0, table);
  DesignTipsManager manager(structure, true);
  char text[64];
  ASSERT_TRUE(manager.FindEntryText(3, text, sizeof text));
  EXPECT_STREQ(text, "0123456789ABCDE");
  manager.Open();
  EXPECT_EQ(manager.EntryCount(), 1);
}

TEST_F(TipsTest, TheDesignManagerGivesAStructureWithoutTableAnEmptyOne) {
  auto* structure = Make("bare.rsrc").release();
  DesignTipsManager manager(structure, true);
  char text[16];
  EXPECT_FALSE(manager.FindEntryText(1, text, sizeof text));
  // Asked of the file itself: the look-up has released the table, but the resource it added stays.
  // Its single byte is less than one entry, so the table counts as empty.
  Handle added = structure->GetResource(kTipEntriesType, 0, nullptr);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(structure->GetResourceSize(added), 1);
  EXPECT_EQ(**added, 0);
}

TEST_F(TipsTest, ASwitchedModuleManagerReadsItsNewSourcesTable) {
  Add(app_.get(), kTipEntriesType, 0, EntryTable({{"app tip", 5}}));
  auto dialog = Make("dialog.rsrc");
  Add(dialog.get(), kTipEntriesType, 0, EntryTable({{"dialog tip", 5}}));
  ModuleTipsManager manager(app_->GetReference());
  char text[32];
  ASSERT_TRUE(manager.FindEntryText(5, text, sizeof text));
  EXPECT_STREQ(text, "app tip");
  manager.SelectSource(dialog->GetReference());
  ASSERT_TRUE(manager.FindEntryText(5, text, sizeof text));
  EXPECT_STREQ(text, "dialog tip");

  // Also while opened: the table is the new source's at once.
  manager.Open();
  // FindEntry loads nothing while the manager is opened, so SelectSource has to load the new table
  // itself.
  manager.SelectSource(app_->GetReference());
  ASSERT_TRUE(manager.FindEntryText(5, text, sizeof text));
  EXPECT_STREQ(text, "app tip");
  manager.Close();
}

TEST_F(TipsTest, KeysAreASet) {
  ModuleTipsManager manager(app_->GetReference());
  EXPECT_FALSE(manager.HasKey(4));
  // No key has been added yet, so there is no key set to search, and the call must do nothing.
  manager.RemoveKey(4);
  manager.AddKey(4);
  manager.AddKey(9);
  // A second copy of 4 would survive the single RemoveKey below, and HasKey would still find it.
  manager.AddKey(4);
  EXPECT_TRUE(manager.HasKey(4));
  EXPECT_TRUE(manager.HasKey(9));
  manager.RemoveKey(4);
  EXPECT_FALSE(manager.HasKey(4));
  EXPECT_TRUE(manager.HasKey(9));
  manager.RemoveKey(4);
  EXPECT_TRUE(manager.HasKey(9));
}

TEST_F(TipsTest, GetTipTextRunsItsStepsInOrder) {
  auto* structure = Make("structure.rsrc").release();
  Add(structure, kTipEntriesType, 0,
      EntryTable({{":100,3", 1}, {"plain", 2}, {"plain", 6}, {":100,9", 11}}));
  Add(structure, kTipTextType, 2, PStr("from the structure"));
  Add(structure, kTipTextType, 4, PStr(":100,2"));
  Add(structure, kTipTextType, 5, PStr("Hello <Name>"));
  // Set directly instead of through CreateDesignTips, so that the manager reads the file made
  // here.
  Tips().design = new DesignTipsManager(structure, true);
  Tips().module = new ModuleTipsManager(app_->GetReference());
  auto dialog = Make("dialog.rsrc");
  Add(dialog.get(), 'STR#', 300, StrList({"a dialog's tip"}));
  // Static because the hook's lambda captures nothing and could not reach a local.
  static SInt16 dialogFile;
  dialogFile = dialog->GetReference();
  CurrentDebuggerHooks().applicationDialogResFile = [] { return dialogFile; };

  ASSERT_GT(CreatePseudoResFile("Disk:Structure", 'Q706', 'BAS5'), 0);
  AddPseudoResource(pseudorestest::NewHandleWith(pseudorestest::Bytes("form")), 'FOQ7', 5);
  // The companion type keeps the last two characters of the object's type: 'FOQ7' leads to 'FiQ7'.
  // The id 9 comes from the caller, not from the object's own id 5.
  AddPseudoResource(pseudorestest::NewHandleWith(pseudorestest::Bytes("the object's own <Name>")),
                    'FiQ7', 9);
  Handle form = GetPseudoResource('FOQ7', 5, false);
  gExpectedContext = form;
  SetTextReferenceResolver(ResolveName);

  shell::taskuser process;
  platform::gProcessGlobals.processContext = &process;
  enum Dialog { kNone, kInside, kActive };
  // Key 11 shows how the steps fall through: its entry names item 9 of a list of three, which
  // gives an empty text, so GetTipText goes on to list 100, item 1, and answers "first".
  struct Case {
    const char* what;
    Dialog dialog;
    SInt16 key, list, item;
    bool withObject;
    SInt16 id;
    SInt32 size;
    const char* expected;
  } cases[] = {
      {"an entry naming an STR# item", kNone, 1, 0, 0, false, 0, 256, "third"},
      {"a plain entry goes on to 'HEQ7'", kNone, 2, 0, 0, false, 0, 256, "from the structure"},
      {"a plain entry without 'HEQ7'", kNone, 6, 0, 0, false, 0, 256, ""},
      {"'HEQ7' alone, its reference resolved", kNone, 4, 0, 0, false, 0, 256, "second"},
      {"an entry naming a missing item", kNone, 11, 100, 1, false, 0, 256, "first"},
      {"no tip of the key: the STR# item", kNone, 9, 100, 1, false, 0, 256, "first"},
      {"then the object's related resource", kNone, 9, 0, 0, true, 9, 256,
       "the object's own World"},
      {"references expanded for the object", kNone, 5, 0, 0, true, 0, 256, "Hello World"},
      {"a reference of no object stays", kNone, 5, 0, 0, false, 0, 256, "Hello <Name>"},
      {"the text cut to size - 1", kNone, 2, 0, 0, false, 0, 5, "from"},
      {"a size of one leaves nothing", kNone, 2, 0, 0, false, 0, 1, ""},
      {"nothing anywhere", kNone, 9, 0, 0, false, 0, 256, ""},
      {"a missing related resource", kNone, 0, 0, 0, true, 10, 256, ""},
      {"in a dialog: the module manager on the dialog's file", kInside, 7, 300, 1, false, 0, 256,
       "a dialog's tip"},
      {"in a dialog the structure's entries are not asked", kInside, 1, 0, 0, false, 0, 256, ""},
      {"an inactive dialog still reads the object's resource", kInside, 0, 0, 0, true, 9, 256,
       "the object's own World"},
      {"an active dialog does not", kActive, 0, 0, 0, true, 9, 256, ""},
  };
  for (const Case& c : cases) {
    // kInside sets the first flag alone, which picks the module manager; kActive sets both, which
    // also shuts out the object's related resource.
    process.inFormDialog = c.dialog != kNone;
    process.dialogVariablesOn = c.dialog == kActive;
    char text[256];
    // Filled with a visible character, so that a call that writes nothing would show up as a
    // mismatch.
    std::memset(text, '?', sizeof text);
    const bool found =
        GetTipText(c.key, c.list, c.item, c.withObject ? form : nullptr, c.id, text, c.size);
    EXPECT_STREQ(text, c.expected) << c.what;
    EXPECT_EQ(found, *c.expected != 0) << c.what;
  }
  // SelectSource lasts beyond the call: the later cases do not switch the manager back to the
  // application's file.
  EXPECT_EQ(Tips().module->GetSource(), dialog->GetReference());
}

TEST_F(TipsTest, WithoutManagersOnlyTheListsAndResourcesAnswer) {
  char text[64];
  // The fixture makes no managers, so the key finds nothing and list 100, item 2, answers from the
  // application's file.
  EXPECT_TRUE(GetTipText(3, 100, 2, nullptr, 0, text, sizeof text));
  EXPECT_STREQ(text, "second");
  EXPECT_FALSE(GetTipText(3, 0, 0, nullptr, 0, text, sizeof text));
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace debugger
