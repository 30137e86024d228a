// Entry names: what the writer stores for a path, and which stored names a
// reader takes as paths inside its destination.
#include "backup/archive/ArchiveEntryNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ArchiveEntryNamesTest, TheWriterNamesFilesFromTheBasePathTheFoldersOrTheirLastComponent) {
  // The second folder lies inside the first, so "Disk:src:Plug:a:f" begins with both and the
  // list's order decides: tried from the last it gives "./Plug/a/f", while the first would give
  // "./src/Plug/a/f".
  const std::vector<std::string> folders = {"Disk:src:", "Disk:src:Plug:"};
  struct Case {
    const char* what;
    std::string path;
    std::string basePath;
    // Chooses the function under test. Only listed rows use folders, and only the others use
    // marker, so a marker set in a listed row would go unused.
    bool listed;
    std::string marker;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"below the base path", "Disk:db:Sub:File", "Disk:db:", false, "", "./Sub/File"},
      {"the base path in other case", "Disk:DB:File", "disk:db:", false, "", "./File"},
      {"outside the base path", "Disk:other:File", "Disk:db:", false, "", "./File"},
      {"the base path inside, not at the start", "Disk:x:Disk:db:File", "Disk:db:", false, "",
       "./File"},
      {"no base path", "Disk:db:Sub:File", "", false, "", "./File"},
      {"a marker", "Disk:db:Base.Q7B", "", false, "StructFile", "./Base.Q7B::StructFile::"},
      {"a marker below the base path", "Disk:db:Data:Base.Q7D", "Disk:db:", false, "DataSeg",
       "./Data/Base.Q7D::DataSeg::"},
      {"the last folder added is tried first", "Disk:src:Plug:a:f", "", true, "", "./Plug/a/f"},
      {"an earlier folder", "Disk:src:Other:f", "", true, "", "./src/Other/f"},
      {"no folder holds it", "Disk:else:f", "", true, "", "./f"},
      {"the base path wins over the folders", "Disk:src:Plug:f", "Disk:src:", true, "", "./Plug/f"},
      {"a '/' in a file's own name stays", "Disk:db:a/b", "Disk:db:", false, "", "./a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.listed ? archive::MakeListedEntryName(c.path, c.basePath, folders)
                                      : archive::MakeNamedEntryName(c.path, c.basePath, c.marker);
    EXPECT_EQ(name, c.name);
  }
}

TEST(ArchiveEntryNamesTest, OnlyNamesThatStayInsideTheDestinationAreTakenApart) {
  // A refused name must leave the outputs cleared, so each row with safe false expects "" and
  // false.
  struct Case {
    std::string name;
    bool safe;
    std::string relative;
    bool marked;
  };
  // The row with a zero character gives its length, 5, because a string made from the bare literal
  // would end at the zero and become the acceptable "./a". "./::Marker::" is refused because
  // nothing is left of its path once the marker is cut off.
  const std::vector<Case> cases = {
      {"./File", true, "File", false},
      {"./Folder/Sub/File", true, "Folder:Sub:File", false},
      {"./Base.Q7B::StructFile::", true, "Base.Q7B", true},
      {"./a/b::x/../y::", true, "a:b", true},  // the marker is no path
      {"./.hidden", true, ".hidden", false},
      {"../x", false, "", false},
      {"./a/../b", false, "", false},
      {"./..", false, "", false},
      {"./.", false, "", false},
      {"./a/./b", false, "", false},
      {"./a//b", false, "", false},
      {"./a/", false, "", false},
      {"./", false, "", false},
      {"./::Marker::", false, "", false},
      {"x", false, "", false},
      {"/etc/passwd", false, "", false},
      {".//x", false, "", false},
      {"./a:b", false, "", false},
      {std::string("./a\0b", 5), false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs start with values that no refused row expects, so a refusal that returns false
    // but leaves them untouched fails the comparisons below.
    std::string relative = "left over";
    bool marked = true;
    EXPECT_EQ(archive::SplitEntryName(c.name, &relative, &marked), c.safe);
    EXPECT_EQ(relative, c.relative);
    EXPECT_EQ(marked, c.marked);
  }
}

}  // namespace
