// Preference resources: where each id lives, the typed readers' defaults
// and the write paths.
#include "engine/structure/PrefResources.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/structure/PseudoResTestSupport.h"
#include "framework/system/ApplicationPreferencesFile.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"

using namespace pseudorestest;

namespace {

// Sets up a real preferences file in a scratch folder but opens no structure. The tests open one
// themselves, so the last one can check the calls without it.
class PrefResourcesTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7prefs");
    ASSERT_FALSE(folder_.empty());
    prefsPath_ = folder_ + "/Q7 Server Prefs";
    ASSERT_EQ(platform::CreateResFileAtPath(prefsPath_), noErr);
    SetPreferencesFilePath(prefsPath_);
  }
  // Preference files still open are closed before the path is reset and the folder removed.
  void TearDown() override {
    while (AuxResFileNesting() > 0) CloseAuxResFile();
    SetPreferencesFilePath("");
    PseudoResTest::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // Makes a new structure file, which also becomes the current one: tests that set no base file
  // write through it.
  SInt16 OpenStructure() { return CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'); }

  std::string folder_;
  std::string prefsPath_;
};

TEST_F(PrefResourcesTest, NegativeIdsLiveInTheStructureOthersInThePreferencesFile) {
  const SInt16 base = OpenStructure();
  // With a base file set, the write-back takes its reference number from there and not from the
  // current file.
  SetBaseFile(FindPseudoResFile(base));
  EXPECT_EQ(WritePrefLong('mem!', -3, 1234), noErr);
  EXPECT_EQ(WritePrefLong('mem!', 3, 5678), noErr);
  EXPECT_EQ(ReadPrefLong('mem!', -3, 0), 1234);
  EXPECT_EQ(ReadPrefLong('mem!', 3, 0), 5678);
  // The long takes 4 bytes under -3. The 0 for id 3 shows that the positive id left nothing in the
  // structure.
  EXPECT_EQ(GetPseudoResourceSize('mem!', -3), 4);
  EXPECT_EQ(GetPseudoResourceSize('mem!', 3), 0);
  EXPECT_EQ(AuxResFileNesting(), 0);  // closed again after each call

  // Both were written through: the structure on disk and the preferences file.
  ClosePseudoResFile(base, false);
  // Opened again from disk, so a value that was only changed in memory could not pass the next
  // check.
  ASSERT_NE(OpenPseudoResFile("Disk:Base.Q7B", false), 0);
  EXPECT_EQ(ReadPrefLong('mem!', -3, 0), 1234);
  // Reads the file through the Resource Manager and not through the preference calls, which checks
  // the stored type, id and byte order independently.
  const SInt16 ref = platform::OpenResFileAtPath(prefsPath_, fsRdPerm);
  ASSERT_NE(ref, -1);
  Handle h = Get1Resource('mem!', 3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(platform::ReadBE32(*h), 5678u);
  CloseResFile(ref);
}

TEST_F(PrefResourcesTest, TypedReadersAnswerTheDefaultOnAnyFailure) {
  OpenStructure();
  // Stored as the two bytes 00 07. That makes it too short for a long, right for a word, and 00
  // when read as a byte.
  ASSERT_EQ(WritePrefWord('schd', -2, 7), noErr);
  UInt8 four[4] = {9, 9, 9, 9};
  struct Case {
    const char* what;
    ResType type;
    SInt16 id;
    OSErr code;
  };
  // The first two cases have negative ids and fail in the structure. The third goes to the
  // preferences file and must answer the same code for an absent resource.
  for (Case c : {Case{"too short", 'schd', -2, -3}, Case{"absent", 'none', -2, -2},
                 Case{"absent in the preferences file", 'none', 2, -2}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadPrefLong(c.type, c.id, -77), -77);
    EXPECT_EQ(ReadPrefResource(c.type, c.id, four, 4, c.id < 0), c.code);
    EXPECT_EQ(four[0], 9);  // nothing copied
  }
  EXPECT_EQ(ReadPrefWord('schd', -2, 0), 7);
  EXPECT_EQ(ReadPrefByte('schd', -2, 0), 0);  // the high byte
  Str255 text;
  // The buffer starts uninitialised, so the zero length must come from the failing call itself.
  EXPECT_EQ(ReadPrefString('none', -5, text), -2);
  EXPECT_EQ(text[0], 0);
}

TEST_F(PrefResourcesTest, StringsAndHandlesRoundTrip) {
  OpenStructure();
  // The first byte, hex 0B, is the length 11. The escape ends there because H is no hex digit.
  const unsigned char name[] = "\x0bHello World";
  // One negative and one positive id take the same steps through the structure and through the
  // preferences file.
  for (SInt16 id : {-9, 9}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(WritePrefString('STR ', id, name), noErr);
    Str255 text;
    EXPECT_EQ(ReadPrefString('STR ', id, text), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Hello World");
    Handle copy = nullptr;
    EXPECT_EQ(ReadPrefHandle('STR ', id, &copy, id < 0), noErr);
    // One length byte and 11 characters.
    EXPECT_EQ(GetHandleSize(copy), 12);
    // Rewriting with a shorter value resizes the stored resource.
    EXPECT_EQ(WritePrefByte('STR ', id, 1), noErr);
    // A failed read counts as -1, so it cannot pass by measuring the handle left from the earlier
    // read.
    EXPECT_EQ(ReadPrefHandle('STR ', id, &copy, id < 0) == noErr ? GetHandleSize(copy) : -1, 1);
    DisposeHandle(copy);
  }
}

// No structure is open, so the first write stops before any lookup. The second half names a
// preferences file that was never created, which answers the same -1.
TEST_F(PrefResourcesTest, WithoutAStructureOrAPreferencesFileTheCallsFail) {
  EXPECT_EQ(WritePrefLong('mem!', -1, 1), -1);
  EXPECT_EQ(ReadPrefLong('mem!', -1, 42), 42);
  SetPreferencesFilePath(folder_ + "/missing");
  EXPECT_EQ(WritePrefLong('mem!', 1, 1), -1);
  EXPECT_EQ(ReadPrefLong('mem!', 1, 42), 42);
}

}  // namespace
