/*
 * Walks the items directly inside one folder and makes a new object for each one that passes the
 * options and the type list. First restarts the walk and chooses its source, either the live
 * catalog or a snapshot read in advance; Next carries on from there. Both leave the reading and
 * filtering to FetchNext, and keep the position and the end mark themselves.
 */
#include "framework/system/VFileIterator.h"

#include "framework/system/VFile.h"
#include "framework/system/VFolder.h"

VFileIterator::VFileIterator(const VFolder& folder, SInt32 options, OSType fileType)
    : fResolveAliases(options & kIterateResolveAliases),
      fInvisible(options & kIterateInvisible),
      fFolders(options & kIterateFolders),
      fFiles(options & kIterateFiles),
      fNoDeletion(options & kIterateNoDeletion) {
  if (fileType) fTypes.push_back(fileType);
  fHasFolder = folder.GetPlatformFolder().GetFSRef(&fFolder);
}

VFileIterator::~VFileIterator() { CloseCatalog(); }

void VFileIterator::CloseCatalog() {
  FSCloseIterator(fCatalog);
  fCatalog = nullptr;
  fSnapshot.clear();
  fSnapshotNext = 0;
  fUsingSnapshot = false;
}

bool VFileIterator::MatchesType(OSType type) const {
  if (fTypes.empty()) return true;
  for (OSType t : fTypes)
    if (t == kAnyFileType || t == type) return true;
  return false;
}

VPath* VFileIterator::First() {
  fPosition = 0;
  // Set before anything can fail, so that an early return leaves the walk at its end and Next
  // answers null instead of trying again.
  fAtEnd = true;
  if (!fHasFolder) return nullptr;
  CloseCatalog();
  if (FSOpenIterator(fFolder, &fCatalog) != noErr) return nullptr;
  if (!fNoDeletion) {
    FSRef item;
    while (FSGetNextItem(fCatalog, &item) == noErr) fSnapshot.push_back(item);
    FSCloseIterator(fCatalog);
    fCatalog = nullptr;
    fUsingSnapshot = true;
  }
  VPath* found = FetchNext();
  fPosition = found ? 1 : 0;
  fAtEnd = found == nullptr;
  return found;
}

VPath* VFileIterator::Next() {
  if (!fHasFolder || fAtEnd) return nullptr;
  // Position 0 without the end mark means First has not run yet; after a First that found nothing,
  // the line above has already answered.
  if (fPosition == 0) return First();
  VPath* found = FetchNext();
  if (found)
    ++fPosition;
  else
    fAtEnd = true;
  return found;
}

VPath* VFileIterator::FetchNext() {
  while (true) {
    FSRef item;
    if (fUsingSnapshot) {
      if (fSnapshotNext >= fSnapshot.size()) return nullptr;
      item = fSnapshot[fSnapshotNext++];
    } else if (!fCatalog || FSGetNextItem(fCatalog, &item) != noErr) {
      return nullptr;
    }
    FSCatalogInfo info;
    if (FSGetCatalogInfo(item, &info) != noErr) {
      if (fUsingSnapshot) continue;  // deleted since the snapshot
      return nullptr;
    }
    bool isFolder = info.isFolder;
    bool invisible = info.finderFlags & kIsInvisible;
    if ((info.finderFlags & kIsAlias) && fResolveAliases) {
      FSRef target;
      if (FSResolveAliasFile(item, &target, &isFolder) != noErr) return nullptr;
      FSCatalogInfo targetInfo;
      if (FSGetCatalogInfo(target, &targetInfo) != noErr) return nullptr;
      // From here on the target stands in for the alias: its visibility, kind and type are what
      // the filters judge, and the new object refers to it.
      item = target;
      invisible = targetInfo.finderFlags & kIsInvisible;
      info = targetInfo;
    }
    if (invisible && !fInvisible) continue;
    if (isFolder) {
      if (fFolders) return new VFolder(item);
      continue;
    }
    if (!fFiles) continue;
    // The type list applies to files only; folders were handed out or skipped above without asking
    // it.
    if (!MatchesType(info.fileType)) continue;
    return new VFile(item, info.fileType, info.fileCreator);
  }
}
