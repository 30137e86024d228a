// Creating a database: the files it makes, the resources and preferences of
// an empty structure byte for byte, its first table, and the undo that
// leaves nothing behind when a step fails.
#include "engine/structure/DatabaseCreation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/DataResources.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/CachePool.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/DataFileTables.h"
#include "engine/structure/DatabaseCreationTestSupport.h"
#include "engine/structure/PrefResources.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/SecurityManager.h"
#include "engine/structure/StructureObjects.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/UsersAndGroups.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ResetForTests.h"
#include "shell/ShellServices.h"

namespace {

using creationtest::CreatedBytes;
using DatabaseCreationTest = creationtest::CreationTest;

// Checks how NewStructureName turns a chosen name into a structure's file name. Three letters
// after the dot count as an extension and are replaced, while the four of ".data" stay part of the
// name. What is left is cut to 26 bytes, so that with ".Q7B" no result here exceeds 30.
TEST(DatabaseCreationNameTest, AShortExtensionGoesAndTheNameIsCut) {
  const std::string forty(40, 'n');
  // 25 single bytes then a two-byte character across the 26-byte limit.
  const std::string split = std::string(25, 'a') + "\xC3\xA9" + "rest";
  // The last case has 25 bytes before a character that fills bytes 26 and 27. A cut at 26 would
  // keep half of it, so the whole character goes and 25 bytes remain.
  struct Case {
    std::string chosen, expected;
  } cases[] = {
      {"Inventory.old", "Inventory.Q7B"},
      {"Accounts", "Accounts.Q7B"},
      {"Base.Q7B", "Base.Q7B"},
      {"Base.data", "Base.data.Q7B"},
      {forty, std::string(26, 'n') + ".Q7B"},
      {split, std::string(25, 'a') + ".Q7B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(NewStructureName(c.chosen), c.expected);
  }
}

// Builds the 78-byte record by hand, so that a moved field or a changed byte order shows. Bytes
// not set below are zero, among them bytes 0 and 1, which count the tables.
TEST(DatabaseCreationNameTest, TheNewPreferencesRecordHoldsNoTable) {
  CreatedBytes expect(78, 0);
  expect[2] = 25;
  expect[3] = 14;
  expect[4] = 15;
  expect[5] = 15;
  // 4444 is 0x115C, high byte first: the signature CheckStructureFormat demands at offset 10.
  // Without it a new database could not be opened again.
  expect[10] = 0x11;  // 4444
  expect[11] = 0x5C;
  // In each of these five eight-byte groups the first four bytes stay zero and the last four are
  // 0xFF. For the group at 12 that means bytes 16 to 19.
  for (int at : {12, 20, 28, 36, 58})
    for (int i = 4; i < 8; ++i) expect[at + i] = 0xFF;
  // 54000 is 0xD2F0, stored high byte first in bytes 46 and 47.
  expect[44 + 2] = 0xD2;  // 54000
  expect[44 + 3] = 0xF0;
  expect[68] = 0x1F;  // 8080
  expect[69] = 0x90;
  for (int at = 70; at < 78; ++at) expect[at] = 1;
  EXPECT_EQ(NewStructurePrefsImage(), expect);
}

TEST_F(DatabaseCreationTest, ANewDatabaseHoldsTheResourcesOfAnEmptyStructureAndOneTable) {
  CreateDatabase(Chosen("Inventory.old"));
  ASSERT_EQ(LastFileError(), noErr);
  EXPECT_EQ(shell::AppGlobals().databaseOpen, 1);
  EXPECT_TRUE(Exists("Inventory.Q7B"));
  EXPECT_TRUE(Exists("Inventory.RSR"));
  EXPECT_TRUE(Exists("Inventory.Q7D"));
  EXPECT_FALSE(Exists("Inventory.old"));

  // The structure, resource by resource.
  EXPECT_EQ(Resource('Look', 128), CreatedBytes{0xFF});
  EXPECT_EQ(Resource('INQ7', 0), (CreatedBytes{0, 6, 0, 0}));
  // The expected record starts from the empty image, and only its table count changes, from 0 to
  // 1. The one table then adds a 14-byte entry behind the 78 bytes.
  CreatedBytes prefs = NewStructurePrefsImage();
  prefs[1] = 1;  // one table, and its entry
  const CreatedBytes stored = Resource('PRQ7', 0);
  // The size must be asserted before the next line slices off 78 bytes, since a shorter record
  // would be read past its end.
  ASSERT_EQ(stored.size(), 78u + 14u);
  EXPECT_EQ(CreatedBytes(stored.begin(), stored.begin() + 78), prefs);
  // A name takes 32 bytes: a length byte, here 7, then the characters, then zeros.
  CreatedBytes names(32, 0);
  names[0] = 7;
  std::copy_n("Table 1", 7, names.begin() + 1);
  EXPECT_EQ(Resource('WNQ7', 0), names);
  // Ten two-byte ids of -1, the same bytes EnsureDatabaseMethodIds writes for a structure that has
  // none.
  EXPECT_EQ(Resource('DBPR', 0), CreatedBytes(20, 0xFF));
  CreatedBytes schd(26, 0);
  schd[3] = 8;  // preset 1: no pause, base 0, at most 8 ticks
  EXPECT_EQ(Pref('schd', 2), schd);
  EXPECT_EQ(Resource('TPQ7', 0), CreatedBytes{});
  EXPECT_EQ(Resource('LEQ7', 0), CreatedBytes(50, 0));
  EXPECT_EQ(Resource('LiHe', 0), CreatedBytes{0});
  EXPECT_EQ(GetPseudoResourceSize('xfon', 0), 30);
  EXPECT_GT(GetPseudoResourceSize('PAQ7', 0), 4);  // rewritten with the default users
  EXPECT_GT(GetPseudoResourceSize('PAQ7', 1), 4);

  // The default preferences and the settings of the end of the call.
  const struct {
    ResType type;
    SInt16 id;
    CreatedBytes bytes;
  } preferences[] = {
      {'DICS', -1, {0, 0}},
      {'RTOL', -1, {0, 0, 0, 1}},
      {'TRI2', -3, {0x44, 0x44}},
      {'SHCW', -1, {1}},
      {'KEYS', -1, {0x2C, 0x2F, 0x03, 0x00, 0x4C, 0x03, 0x00, 0x00, 0x35, 0x1B, 0x00, 0x00}},
      {'ALDN', -1,
       [] {
         CreatedBytes b(34, 0);
         b[0] = 0x2B;
         b[2] = 0x01;
         b[3] = 0x2A;
         return b;
       }()},
      {'PBNM', -1, {9, 'Q', '7', ' ', 'S', 'e', 'r', 'v', 'e', 'r'}},
      {'QATZ', -1, {0}},
      {'wvar', -1, {0, 0, 0, 1}},
      {'creg', -1, {0, 0, 0, 0}},
      {'AUre', -1, {0, 0, 0, 0}},
      {'FEc3', -1, {0, 0, 0, 0}},
      {'FEsu', -1, {0, 0, 0, 1}},
      {'RWDB', -1, {0, 0, 0, 0}},
      {'RWDB', -2, {0, 0, 0, 0}},
  };
  for (const auto& p : preferences) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&p.type), 4) + " " +
                 std::to_string(p.id));
    EXPECT_EQ(Pref(p.type, p.id), p.bytes);
  }

  // Exactly one table, in the structure and in the data file.
  ASSERT_EQ(OpenTableStructures().Count(), 1);
  EXPECT_EQ(OpenTableStructures().Name(1), "Table 1");
  EXPECT_EQ(DataTableCount(), 1);
  EXPECT_EQ(CountPseudoResources('BAQ7', true), 1);  // the default menu bar
}

// A creation that cannot finish leaves no structure behind, and never
// touches a file that was there before it.
TEST_F(DatabaseCreationTest, AFailedCreationUndoesItselfAndKeepsWhatExisted) {
  struct Case {
    const char* what;
    const char* blocker;  // made before the creation
    bool folder;
    // Zero accepts any failure code; the other cases demand exactly this one.
    OSErr error;
  } cases[] = {
      {"a folder where the companion goes", "Base.RSR", true, 0},
      {"a data file already there", "Base.Q7D", false, kOpenCancelled},
      {"a structure already there", "Base.Q7B", false, dupFNErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string blocker = dir_ + "/" + c.blocker;
    const CreatedBytes before{'k', 'e', 'e', 'p'};
    if (c.folder) {
      ASSERT_EQ(mkdir(blocker.c_str(), 0755), 0);
    } else {
      // The stream is a temporary, so the file is written and closed at the end of this statement,
      // before the creation looks at it.
      std::ofstream(blocker, std::ios::binary).write("keep", 4);
    }
    CreateDatabase(Chosen("Base"));
    EXPECT_NE(LastFileError(), noErr);
    if (c.error != 0) {
      EXPECT_EQ(LastFileError(), c.error);
    }
    EXPECT_EQ(shell::AppGlobals().databaseOpen, 0);
    // After the failure a file may exist under one of these names only if it is the blocker
    // itself. This catches both a leftover of the creation and an undo that removes too much.
    EXPECT_EQ(Exists("Base.Q7B"), std::string(c.blocker) == "Base.Q7B");
    EXPECT_EQ(Exists("Base.RSR"), std::string(c.blocker) == "Base.RSR");
    if (!c.folder) {
      EXPECT_EQ(creationtest::CreatedFileBytes(blocker), before);
    }
    EXPECT_FALSE(Exists("Base.Q7R"));
    // Every case uses the name "Base", so the blocker must go before the next one starts. A folder
    // needs rmdir, which also fails if something was left inside.
    if (c.folder)
      rmdir(blocker.c_str());
    else
      unlink(blocker.c_str());
  }
}

}  // namespace
