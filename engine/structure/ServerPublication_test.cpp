// The publication names with their defaults stored at the first reading, and
// the client address list in its three forms: stored entries, the network
// layer's strings and the dialog's two arrays.
#include "engine/structure/ServerPublication.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "framework/system/VXmlPrefs.h"
#include "platform/TestTempFolder.h"
#include "shell/AppFolders.h"

using namespace pseudorestest;

namespace {

// Fixture for the tests on a structure created for them. Store and StoredBytes reach the
// preference directly, so a test can plant malformed entries and check exact bytes without going
// through the code under test.
class ServerPublicationTest : public PseudoResTest {
 protected:
  // The new file counts as the open structure once SetBaseFile has it. A failing ASSERT leaves
  // just this helper, not the test that called it.
  void OpenStructure(const std::string& name) {
    const SInt16 ref = CreatePseudoResFile("Disk:" + name, 'Q706', 'BAS5');
    ASSERT_GT(ref, 0);
    SetBaseFile(FindPseudoResFile(ref));
  }
  // The hooks outlive a test, so they are reset here; otherwise a later test would call the
  // function an earlier one installed.
  void TearDown() override {
    ServerPublicationHooks() = PublicationHooks{};
    PseudoResTest::TearDown();
  }
  // Byte 0 is the length and the characters start at byte 1, so no terminating zero is relied on.
  static std::string Text(ConstStringPtr s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  }
  // The marker keeps a preference that cannot be read apart from one that holds an empty name.
  std::string StoredText(ResType type) {
    Str255 s = {0};
    return ReadPrefString(type, -1, s) == noErr ? Text(s) : "<missing>";
  }
  // A missing resource and one of zero length both give an empty vector, so a test that must tell
  // them apart needs another check.
  std::vector<UInt8> StoredBytes(ResType type, SInt16 id) {
    Handle h = GetPseudoResource(type, id, true);
    return h ? std::vector<UInt8>(*h, *h + GetHandleSize(h)) : std::vector<UInt8>{};
  }
  void Store(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    ASSERT_EQ(WritePrefResource(type, id, bytes.data(), SInt32(bytes.size()), true), noErr);
  }
  // The pattern starts at byte 3 and 3 + 31 = 34, so the longest copy ends exactly at the end of
  // the entry. The length byte is a separate argument so that a test can make it disagree with the
  // characters.
  static std::vector<UInt8> Entry(char mark, UInt8 length, const std::string& chars) {
    std::vector<UInt8> e(kAddressEntryBytes, 0);
    e[0] = UInt8(mark);
    e[2] = length;
    // The characters fill the field at most, whatever the length byte says.
    std::copy_n(chars.begin(), std::min<size_t>(chars.size(), kMaxAddressPattern), e.begin() + 3);
    return e;
  }
  static std::vector<UInt8> Join(std::initializer_list<std::vector<UInt8>> parts) {
    std::vector<UInt8> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST_F(ServerPublicationTest, ANewStructurePublishesUnderItsFileNameAndTheDefaultName) {
  const std::string longName(40, 'n');
  struct Case {
    std::string file;
    std::string server;
  };
  // The cases cover the extension in both cases of letters, in the middle of a name and absent.
  // The last name is cut at ".Q7B" to 40 characters and then to 30.
  const Case cases[] = {
      {"Sales.Q7B", "Sales"},
      {"Stock.q7b", "Stock"},
      {"Archive.Q7B.old", "Archive"},
      {"Plain", "Plain"},
      {longName + ".Q7B", longName.substr(0, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OpenStructure(c.file);
    Str255 name = {0};
    GetServerName(name);
    EXPECT_EQ(Text(name), c.server);
    EXPECT_EQ(StoredText('SENM'), c.server) << "stored at the first reading";
    GetPublicationName(name);
    EXPECT_EQ(Text(name), "Q7 Server");
    EXPECT_EQ(StoredText('PBNM'), "Q7 Server");
    EXPECT_EQ(ReadPublishOption(nullptr), 1);
    // Closes this case's structure so that the next one starts with its own file and nothing
    // stored.
    CloseAll();
  }
}

TEST_F(ServerPublicationTest, StoredNamesAreAnsweredAsTheyAre) {
  OpenStructure("Sales.Q7B");
  // The octal escape is the length byte. It ends after three digits, so the letter that follows
  // stays a character of the name; a hexadecimal escape would take the F of "Front" as one more
  // digit.
  const unsigned char server[] = "\005Front", published[] = "\004Shop";
  ASSERT_EQ(WritePrefString('SENM', -1, server), noErr);
  ASSERT_EQ(WritePrefString('PBNM', -1, published), noErr);
  ASSERT_EQ(WritePrefLong('PUBL', -1, 0), noErr);
  Str255 name = {0};
  GetServerName(name);
  EXPECT_EQ(Text(name), "Front");
  GetPublicationName(name);
  EXPECT_EQ(Text(name), "Shop");
  // Starts at a value the preference does not hold, so the check below proves that the option was
  // written through the pointer.
  SInt32 option = -1;
  EXPECT_EQ(ReadPublishOption(&option), 0);
  EXPECT_EQ(option, 0);

  // Without an open structure there is no name to give and none is stored.
  CloseAll();
  // This file is created but not made the base file, which is the state without an open structure.
  // The name buffer still holds "Shop", so a length of 0 shows that the call emptied it.
  ASSERT_GT(CreatePseudoResFile("Disk:Other.Q7B", 'Q706', 'BAS5'), 0);
  GetServerName(name);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(StoredText('SENM'), "<missing>");
}

TEST_F(ServerPublicationTest, TheDefaultListAllowsEveryAddress) {
  OpenStructure("Sales.Q7B");
  ASSERT_EQ(WriteDefaultAddressList('ALDN', -1, true), noErr);
  // Comparing whole entries also fixes the padding: beyond the mark, the length 1 and the star,
  // the other 31 bytes must be zero.
  std::vector<UInt8> expected(kAddressEntryBytes, 0);
  expected[0] = 0x2B;
  expected[2] = 0x01;
  expected[3] = 0x2A;
  EXPECT_EQ(StoredBytes('ALDN', -1), expected);

  char** list = nullptr;
  SInt32 count = 0;
  ASSERT_EQ(ReadAddressList(&list, &count, 'ALDN', -1, true), noErr);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(list[0], "+*");
  FreeAddressList(list, count);
}

TEST_F(ServerPublicationTest, EntriesBecomeStringsOrNullAndPatternsStayInTheirField) {
  OpenStructure("Sales.Q7B");
  // Exactly as long as the pattern field, so reading one character more would run into whatever
  // follows the entry.
  const std::string wide(31, 'w');
  // The third entry's length byte claims 200 characters: only its field's
  // 31 are taken.
  Store('ALDN', -1, Join({Entry('+', 6, "10.0.*"), Entry('-', 0, ""), Entry('-', 200, wide)}));
  char** list = nullptr;
  SInt32 count = 0;
  ASSERT_EQ(ReadAddressList(&list, &count, 'ALDN', -1, true), noErr);
  // The count includes the entry without pattern, so whoever walks the list must expect null
  // pointers in it.
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(list[0], "+10.0.*");
  EXPECT_EQ(list[1], nullptr) << "no pattern: a null pointer, not an empty string";
  EXPECT_EQ(std::string(list[2]), "-" + wide);
  FreeAddressList(list, count);

  AddressListRows rows;
  EXPECT_EQ(LoadAddressListIntoDialog(&rows, 'ALDN', -1, true), noErr);
  // Three entries give two rows, because the one without pattern is dropped: row 1 is entry 2. Row
  // numbers therefore cannot be used as entry numbers.
  EXPECT_EQ(rows.allow, (std::vector<bool>{true, false}));
  EXPECT_EQ(rows.patterns, (std::vector<std::string>{"10.0.*", wide}));
}

TEST_F(ServerPublicationTest, ABrokenOrMissingListBuildsNothing) {
  OpenStructure("Sales.Q7B");
  // Deliberately wrong starting values: the checks prove that both results are reset even when the
  // read fails. The pointer is not followed.
  char** list = reinterpret_cast<char**>(1);
  SInt32 count = 9;
  AddressListRows rows{{true}, {"stale"}};
  EXPECT_NE(ReadAddressList(&list, &count, 'ALDN', -1, true), noErr);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(LoadAddressListIntoDialog(&rows, 'ALDN', -1, true), kAddressListUnavailable);
  EXPECT_TRUE(rows.patterns.empty());

  // The lengths are nothing, one entry and a byte, and one entry less a byte. Unlike a missing
  // preference, these are no error for either reader; they just give no entries.
  for (size_t size : {size_t(0), size_t(35), size_t(33)}) {
    SCOPED_TRACE(size);
    std::vector<UInt8> bytes = Join({Entry('+', 1, "*"), Entry('+', 1, "*")});
    bytes.resize(size);
    Store('ALDN', -1, bytes);
    // The stale row is put back for each length, since the pass before left the rows empty.
    rows = AddressListRows{{true}, {"stale"}};
    EXPECT_EQ(ReadAddressList(&list, &count, 'ALDN', -1, true), noErr);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(LoadAddressListIntoDialog(&rows, 'ALDN', -1, true), noErr);
    EXPECT_TRUE(rows.allow.empty());
    EXPECT_TRUE(rows.patterns.empty());
  }
}

TEST_F(ServerPublicationTest, SavingTheDialogsArraysWritesWholeEntries) {
  OpenStructure("Sales.Q7B");
  const std::string wide = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 characters
  const AddressListRows rows{{true, false}, {"192.168.1.*", wide}};
  ASSERT_EQ(SaveAddressListFromDialog(rows, 'ALDN', -1, true), noErr);
  // The longer pattern must be stored with the length byte 31, the number of characters kept, and
  // not with 36.
  EXPECT_EQ(StoredBytes('ALDN', -1),
            Join({Entry('+', 11, "192.168.1.*"), Entry('-', 31, wide.substr(0, 31))}));

  // The way back shows that saving is lossy: the last five characters of the 36 are gone, while
  // the marks and the order of the rows survive.
  AddressListRows back;
  EXPECT_EQ(LoadAddressListIntoDialog(&back, 'ALDN', -1, true), noErr);
  EXPECT_EQ(back.allow, rows.allow);
  EXPECT_EQ(back.patterns, (std::vector<std::string>{"192.168.1.*", wide.substr(0, 31)}));

  // Saving no rows is a successful write of zero bytes. StoredBytes would be empty for a missing
  // preference too, so the result of the write is checked as well.
  ASSERT_EQ(SaveAddressListFromDialog(AddressListRows{}, 'ALDN', -1, true), noErr);
  EXPECT_TRUE(StoredBytes('ALDN', -1).empty());
}

TEST_F(ServerPublicationTest, ThePublicationPageReadsDefaultsAndStoresTheServerNameCut) {
  OpenStructure("Sales.Q7B");
  // Nothing is stored yet, so this load also stores the two default names in the structure.
  PublicationSettings page = LoadPublicationIntoDialog();
  EXPECT_EQ(page.publish, 1);
  EXPECT_EQ(page.publicationName, "Q7 Server");
  EXPECT_EQ(page.serverName, "Sales");
  EXPECT_TRUE(page.showPublicationName);

  page.publish = 0;
  page.publicationName = "Shop";
  // Five characters over the limit; the cut is checked in the stored preference, not in the page,
  // which is passed as const and keeps its 35.
  page.serverName = std::string(35, 's');
  ASSERT_EQ(SavePublicationFromDialog(page), noErr);
  EXPECT_EQ(StoredText('SENM'), std::string(30, 's'));
  const PublicationSettings again = LoadPublicationIntoDialog();
  EXPECT_EQ(again.publish, 0);
  // Whether the name is shown follows the publish option, true for 1 above and false for 0 here;
  // the name itself is still loaded.
  EXPECT_FALSE(again.showPublicationName);
  EXPECT_EQ(again.publicationName, "Shop");
}

// Outside the test because the hook is a plain function pointer: a lambda that captured a local
// variable could not be converted to one.
std::vector<std::string> gHandedList;

TEST_F(ServerPublicationTest, TheOpeningHandsTheListToTheNetworkComponents) {
  OpenStructure("Sales.Q7B");
  Store('ALDN', -1, Join({Entry('-', 8, "10.1.2.3"), Entry('+', 0, "")}));
  // Copies the strings during the call, because the list is freed once it has been handed over.
  ServerPublicationHooks().setNetComponentsAddressList = [](char** list, SInt32 count) {
    gHandedList.clear();
    for (SInt32 i = 0; i < count; ++i) gHandedList.push_back(list[i] ? list[i] : "<null>");
  };
  EXPECT_EQ(HandAddressListToNetwork(), noErr);
  EXPECT_EQ(gHandedList, (std::vector<std::string>{"-10.1.2.3", "<null>"}));
}

// The server's own preferences file, in the extensions folder of a program
// tree made for the test: root/app/q7server, root/Q7 Extensions/.
class EnginedServerPrefsTest : public ServerPublicationTest {
 protected:
  // The executable's path is set before a test can load the preferences, since the extensions
  // folder is looked for from there. The folder itself is left out, as one of the cases needs it
  // missing.
  void SetUp() override {
    ServerPublicationTest::SetUp();
    root_ = platform::test::MakeTempFolder("enginedprefs.");
    ASSERT_FALSE(root_.empty());
    std::filesystem::create_directory(root_ + "/app");
    shell::CurrentAppFolderPlaces().executablePath = root_ + "/app/q7server";
    OpenStructure("Sales.Q7B");
  }
  void TearDown() override {
    shell::ResetAppFoldersForTests();
    // EXPECT rather than ASSERT, so that the base class is still torn down when the folder cannot
    // be removed.
    EXPECT_TRUE(platform::test::RemoveTempFolder(root_));
    ServerPublicationTest::TearDown();
  }
  // Can be called again to replace the file: an existing folder is no error and the stream
  // truncates. The temporary stream is closed at the end of its statement, so the content is on
  // disk when this returns.
  void WritePrefsFile(const std::string& content) {
    std::filesystem::create_directory(root_ + "/Q7 Extensions");
    std::ofstream(root_ + "/Q7 Extensions/EnginedServer.xml", std::ios::binary) << content;
  }
  static std::string HeldValue() {
    std::string value = "<nothing held>";
    if (const auto& prefs = EnginedServerPrefs().prefs) prefs->GetString("/Server/Mode", &value);
    return value;
  }
  std::string root_;
};

TEST_F(EnginedServerPrefsTest, ThePublicationPageLoadsTheFileOnceAndHoldsItForTheRun) {
  WritePrefsFile("<Server><Mode>first</Mode></Server>");
  const PublicationSettings page = LoadPublicationIntoDialog();
  EXPECT_EQ(page.serverName, "Sales") << "no value of the page comes from the file";
  ASSERT_TRUE(EnginedServerPrefs().prefs);
  // Comparing the address later shows that the same object is still held, which equal values alone
  // would not prove.
  const VXmlPrefsFile* held = EnginedServerPrefs().prefs.get();
  EXPECT_EQ(HeldValue(), "first");

  // Neither a changed nor a removed file is read again in the same run.
  WritePrefsFile("<Server><Mode>second</Mode></Server>");
  (void)LoadPublicationIntoDialog();
  EXPECT_EQ(EnginedServerPrefs().prefs.get(), held);
  EXPECT_EQ(HeldValue(), "first");
  std::filesystem::remove(root_ + "/Q7 Extensions/EnginedServer.xml");
  LoadEnginedServerPrefs();
  EXPECT_EQ(HeldValue(), "first");
}

TEST_F(EnginedServerPrefsTest, AMissingOrUnreadableFileIsIgnoredAndNotLookedForAgain) {
  struct Case {
    const char* what;
    bool folder;
    const char* content;  // null: no file
  };
  const Case cases[] = {
      {"no extensions folder", false, nullptr},
      {"no file", true, nullptr},
      {"an empty file", true, ""},
      {"a file that does not parse", true, "<Server><Mode>first</Server>"},
      {"a file with a doctype", true, "<!DOCTYPE Server [<!ENTITY e \"x\">]><Server>&e;</Server>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also removes the late file of the case before, which would otherwise be found in the cases
    // that expect none.
    std::filesystem::remove_all(root_ + "/Q7 Extensions");
    if (c.folder) std::filesystem::create_directory(root_ + "/Q7 Extensions");
    if (c.content) WritePrefsFile(c.content);
    const PublicationSettings page = LoadPublicationIntoDialog();
    EXPECT_EQ(page.publicationName, "Q7 Server");
    // The flag set with null prefs is how a failed attempt is remembered; without the flag the
    // next call would look for the file again.
    EXPECT_TRUE(EnginedServerPrefs().loadTried);
    EXPECT_EQ(EnginedServerPrefs().prefs, nullptr);

    // A good file that appears later in the run is not taken.
    WritePrefsFile("<Server><Mode>late</Mode></Server>");
    LoadEnginedServerPrefs();
    EXPECT_EQ(EnginedServerPrefs().prefs, nullptr);
    EnginedServerPrefs() = EnginedServerPrefsState{};  // a new run
  }
  // The last case left its good file in place and the state was reset, so this load must succeed.
  // It proves that the nulls above came from the cases and not from a wrong folder.
  LoadEnginedServerPrefs();
  EXPECT_EQ(HeldValue(), "late") << "the tree is laid out as the program looks for it";
}

}  // namespace
