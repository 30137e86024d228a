/*
 * Checks the naming rule on a table of names, then that the companion's path keeps the original
 * folder.
 */
#include "engine/data/base/FileExtension.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileExtensionTest, AShortExtensionGivesWayALongerEndingStays) {
  // The cases cover both sides of the length limit, a bare final dot, which is dropped so that no
  // double dot appears, and dots before a separator, which must not be taken for the name's own.
  struct Case {
    const char* name;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"Base.Q7B", "RSR", "Base.RSR"},
      {"Base", "RSR", "Base.RSR"},
      {"Base.data", "RSR", "Base.data.RSR"},  // "data" is more than three characters
      {"Base.Q7D", "Q7R", "Base.Q7R"},
      {"Base.data", "Q7R", "Base.data.Q7R"},
      {"Inventory.old", "Q7B", "Inventory.Q7B"},
      {"Base.d", "Q7R", "Base.Q7R"},
      {"Base.", "Q7R", "Base.Q7R"},
      {"a.b.c", "Q7R", "a.b.Q7R"},                        // only the last extension goes
      {"Disk:x.Q7B:Base", "RSR", "Disk:x.Q7B:Base.RSR"},  // a dot before the ':' is the folder's
      {"dir/x.Q/Base", "RSR", "dir/x.Q/Base.RSR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceNameExtension(c.name, c.extension), c.expected);
  }
}

TEST(FileExtensionTest, TheCompanionLiesInTheSameFolder) {
  FSRef out;
  ASSERT_EQ(ReplaceFileExtension(FSRef{"/tmp/db/Base.data"}, "Q7R", &out), noErr);
  EXPECT_EQ(out.posixPath, "/tmp/db/Base.data.Q7R");
  // The dot in "db.x" survives because only the file's name goes through the rule, not its path.
  ASSERT_EQ(ReplaceFileExtension(FSRef{"/tmp/db.x/Base"}, "RSR", &out), noErr);
  EXPECT_EQ(out.posixPath, "/tmp/db.x/Base.RSR");
}

}  // namespace
