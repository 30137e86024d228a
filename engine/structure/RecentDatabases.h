// The recent-databases list: every database opened or created goes to the
// head of an XML file in the application data folder, named by STR# 2 item
// 3 with ".XML" appended, which the open-database dialog lists with a
// favourite mark per item.
//
//   <OpenDatabasePreferences xmlns="http://q7server.invalid/ns/recent-databases">
//     <RecentItems>
//       <Database> <DatabaseName>full path</DatabaseName> <Favoris>0</Favoris> </Database>
//       ...
//     </RecentItems>
//   </OpenDatabasePreferences>
//
// Items are read from the first until one is missing; at most 50 are kept,
// the most recent first. Two paths that differ only in letter case or
// diacritical marks name the same item. The file is written owner-only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/system/VFile.h"
#include "framework/system/VXmlPrefs.h"

inline constexpr const char* kRecentDatabasesNamespace =
    "http://q7server.invalid/ns/recent-databases";
inline constexpr size_t kMostRecentDatabases = 50;

struct RecentDatabase {
  std::string path;
  SInt32 mark = 0;  // 0 a plain recent item, else a favourite's mark
  bool operator==(const RecentDatabase&) const = default;
};

class VXmlQ7PrefsFile : public VXmlPrefsFile {
 public:
  // The file is loaded; an unreadable one gives an empty list. The file
  // must outlive the object.
  explicit VXmlQ7PrefsFile(std::unique_ptr<VFile> file);

  // False when the file could not be read or parsed (the list is empty).
  bool Readable() const { return fReadable; }
  std::vector<RecentDatabase> ReadRecentList();
  // Replaces the list (nothing is saved).
  void WriteRecentList(const std::vector<RecentDatabase>& list);
  // Puts the path at the head: an item at position 2 or later moves there
  // with its mark; a new one is inserted with `mark`, the 51st dropped. At
  // position 1 nothing changes. Saves when the list changed; true then.
  bool AddRecentDatabase(const std::string& path, SInt32 mark);
  // Removes the path's item and saves; false (nothing written) when absent.
  bool RemoveRecentDatabase(const std::string& path);
  // SaveToFile, then owner-only; the framework file code.
  SInt16 Save();

 private:
  std::unique_ptr<VFile> fOwnedFile;
  bool fReadable = false;
};

// The file's name: STR# 2 item 3 (else "Q7 Server Databases") and ".XML".
std::string RecentDatabasesFileName();
// The list in the application data folder (created when missing).
std::unique_ptr<VXmlQ7PrefsFile> OpenRecentDatabasesFile();
// Adds the structure at `path` (a full path) with mark 0 to that list.
void AddRecentDatabase(const std::string& path);

// Whether two paths name the same recent item.
bool SameRecentDatabasePath(const std::string& a, const std::string& b);
// Where a recent item's data file is looked for when its structure records
// none: the path with ".Q7B" replaced by ".Q7D", or with the framework's
// STR# 14 item 2 appended.
std::string DefaultDataPath(const std::string& structurePath);
