// The list of the archives kept for client workstations: "Cache.xml" in the
// cache folder beside a plug-in folder (kinds 20, 23 and 25), recording for
// each archive what it was made from, so that only archives whose source
// changed are made again.
//
//   <CacheFiles xmlns="http://q7server.invalid/ns/cache-files">
//     <File>
//       <ArchiveName>..</ArchiveName> <Name>..</Name>
//       <Type>Folder</Type> <Contents>..</Contents>
//     </File> ...
//   </CacheFiles>
//
// The file is written owner-only (0600).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/system/VFile.h"
#include "framework/system/VXmlPrefs.h"

inline constexpr const char* kClientCacheNamespace = "http://q7server.invalid/ns/cache-files";
inline constexpr const char* kClientCacheFileName = "Cache.xml";

// One "File" entry: ArchiveName, Name, Type, Contents (fields 1 to 4).
class VXmlCSCacheNode : public VXmlComplexNode {
 public:
  VXmlCSCacheNode() : VXmlComplexNode("File", 4) {}
  VXmlComplexNode* NewInstance() const override { return new VXmlCSCacheNode; }
  bool GetFieldName(SInt32 field, std::string* out) const override;
  bool GetFieldValue(SInt32 field, std::string* out) const override;
  bool SetFieldValue(SInt32 field, const std::string& value) override;

 private:
  std::string fValues[4];
};

class VClientServerCache : public VXmlPrefsFile {
 public:
  // The list of the folder of `kind`: none when that folder does not exist
  // or its "Cache.xml" cannot be read and parsed; an empty document when
  // the file is missing.
  static std::unique_ptr<VClientServerCache> New(SInt32 kind);
  // The same over an explicit file (tests, and callers that found it).
  static std::unique_ptr<VClientServerCache> NewForFile(std::unique_ptr<VFile> file);

  // Appends the four texts of every entry, in file order.
  void ReadEntries(std::vector<std::string>* archiveNames, std::vector<std::string>* names,
                   std::vector<std::string>* types, std::vector<std::string>* contents);
  // Replaces the whole document with one entry per archive name (the other
  // arrays give the same positions' texts). Write with Save.
  void WriteEntries(const std::vector<std::string>& archiveNames,
                    const std::vector<std::string>& names, const std::vector<std::string>& types,
                    const std::vector<std::string>& contents);
  // SaveToFile, then owner-only; the framework file code.
  SInt16 Save();

 private:
  explicit VClientServerCache(std::unique_ptr<VFile> file);
  std::unique_ptr<VFile> fOwnedFile;
};
