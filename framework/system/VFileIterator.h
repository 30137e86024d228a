// VFileIterator: walks the items directly inside one folder and hands out a
// new VFile or VFolder (owned by the caller) for each item that passes its
// options and its optional list of file types. Forwards only; items come in
// the order the directory gives them, unsorted.
#pragma once

#include <vector>

#include "framework/core/VObject.h"
#include "platform/Files.h"

class VFolder;
class VPath;

// Option bits of the iterator's option word.
enum : SInt32 {
  kIterateFolders = 0x02,
  kIterateFiles = 0x04,
  kIterateInvisible = 0x08,
  kIterateResolveAliases = 0x10,
  kIterateNoDeletion = 0x20,
};

// The wildcard type '?' '?' '?' '?' of type lists: accepts every file.
constexpr OSType kAnyFileType = 0x3F3F3F3F;

class VFileIterator : public VObject {
 public:
  // options: the bits above (2 folders only, 4 files only, 14 everything
  // visible or not, 52 files with aliases resolved and no deletion, 62 all of
  // it). fileType other than 0 keeps only files of that type. The folder is
  // not kept.
  VFileIterator(const VFolder& folder, SInt32 options, OSType fileType);
  ~VFileIterator() override;

  // Restarts and answers the first matching item, or null.
  VPath* First();
  // The next matching item; First when nothing was handed out yet; null at the end.
  VPath* Next();
  // Replaces the type filter (kAnyFileType in the list accepts every file; an
  // empty list accepts every file).
  void SetFilter(const std::vector<OSType>& types) { fTypes = types; }
  SInt32 GetPosition() const { return fPosition; }
  bool IsAtEnd() const { return fAtEnd; }
  bool MatchesType(OSType type) const;

 private:
  VPath* FetchNext();
  void CloseCatalog();

  std::vector<OSType> fTypes;
  bool fResolveAliases;
  bool fInvisible;
  bool fFolders;
  bool fFiles;
  bool fNoDeletion;
  FSIterator* fCatalog = nullptr;
  // When callers may delete what they receive, the folder's items are read
  // whole at the restart, so deleting them cannot make the walk skip any.
  std::vector<FSRef> fSnapshot;
  size_t fSnapshotNext = 0;
  bool fUsingSnapshot = false;
  FSRef fFolder;
  SInt32 fPosition = 0;
  bool fHasFolder = false;
  bool fAtEnd = false;
};
