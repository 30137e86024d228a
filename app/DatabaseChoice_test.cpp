// The routines around the choice of the database, in this process: the kind
// of a document, and the structure a data file names.
#include "app/DatabaseChoice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/CreatedDatabaseForTests.h"
#include "engine/data/DataFile.h"
#include "engine/structure/DatabaseCreation.h"
#include "engine/structure/TableStructureList.h"
#include "engine/structure/VPrefsXMLData.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Files.h"

namespace {

class DatabaseChoiceTest : public apptest::CreatedDatabaseFixture {
 protected:
  // An empty file at a POSIX path, with a Finder type when one is given.
  void MakeFile(const std::string& path, OSType type = 0) {
    std::ofstream(path) << "not a database";
    if (type != 0) {
      ASSERT_EQ(FSSetFinderInfo(FSRef{path}, type, 'Q706', 0), noErr);
    }
  }
};

// The Finder type decides; where a copy lost it, the name's extension does,
// in any letter case.
TEST_F(DatabaseChoiceTest, ADocumentsKindIsItsFinderTypeElseItsExtension) {
  struct Case {
    const char* name;
    OSType finderType;
    OSType kind;
  } cases[] = {
      {"Shop.Q7B", 0, 'BAS5'},      {"shop.q7b", 0, 'BAS5'},      {"Shop.Q7D", 0, 'dat5'},
      {"Shop.q7d", 0, 'dat5'},      {"Shop.base", 0, 0},          {"Shop", 0, 0},
      {"Shop.Q7D.txt", 0, 0},       {"Shop.Q7D", 'BASY', 'BASY'}, {"Shop.base", 'dat5', 'dat5'},
      {"Shop.Q7B", 'TEXT', 'TEXT'},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + "/" + std::to_string(++n);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    MakeFile(folder + "/" + c.name, c.finderType);
    EXPECT_EQ(app::DocumentFileType(FSRef{folder + "/" + c.name}), c.kind);
  }
}

// A data file names its structure in its preferences: found when that is a
// structure; not found for a file that is no data file, a data file naming
// nothing, a missing file or one that is not a structure. The data file is
// closed again in every case.
TEST_F(DatabaseChoiceTest, ADataFileLeadsToTheStructureItNames) {
  CreateDatabase(FSRef{dir_ + "/Shop"});
  ASSERT_EQ(LastFileError(), noErr);
  ASSERT_EQ(CloseDataSegments(), noErr);
  CloseCreatedDatabase();
  OpenTableStructures().Clear();
  MakeFile(dir_ + "/Notes.txt");
  MakeFile(dir_ + "/Garbage.Q7D");
  // A copy of the data file that names another path.
  const auto namesPath = [&](const std::string& copy, const std::string& named) {
    std::ifstream in(dir_ + "/Shop.Q7D", std::ios::binary);
    std::ofstream(dir_ + "/" + copy, std::ios::binary) << in.rdbuf();
    ASSERT_EQ(AttachDataFile(FSRef{dir_ + "/" + copy}, false), noErr);
    ASSERT_EQ(SetStructurePath(named), noErr);
    ASSERT_EQ(CloseDataSegments(), noErr);
  };
  const std::string colonDir = platform::ColonPathFromPosix(dir_);
  namesPath("Nothing.Q7D", "");
  namesPath("Missing.Q7D", colonDir + ":Gone.Q7B");
  namesPath("Text.Q7D", colonDir + ":Notes.txt");
  struct Case {
    const char* data;
    const char* structure;  // nullptr: none found
  } cases[] = {
      {"Shop.Q7D", "Shop.Q7B"}, {"Garbage.Q7D", nullptr}, {"Nothing.Q7D", nullptr},
      {"Missing.Q7D", nullptr}, {"Text.Q7D", nullptr},    {"Absent.Q7D", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    FSRef structure;
    const bool found = app::FindStructureOfDataFile(FSRef{dir_ + "/" + c.data}, &structure);
    EXPECT_EQ(found, c.structure != nullptr);
    if (found && c.structure) {
      EXPECT_EQ(structure.posixPath, dir_ + "/" + c.structure);
    }
    EXPECT_FALSE(DataFile().open);
  }
}

}  // namespace
