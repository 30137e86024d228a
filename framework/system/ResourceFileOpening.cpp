/*
 * Creates and opens resource files and finds the file that a plug-in item stands for. Creation
 * makes the file first and then its map, stopping at an error it does not accept. The search
 * resolves the item, looks one folder deep if need be and resolves its choice there; the caller's
 * FSRef is written only on success.
 */
#include "framework/system/ResourceFileOpening.h"

#include "platform/Resources.h"

OSErr CreateFileFromFSSpec(const FSRef& file, OSType creator, OSType fileType) {
  return FSCreateFile(file, creator, fileType);
}

OSErr CreateResourceFileSpec(const FSRef& file, OSType creator, OSType fileType, bool inDataFork) {
  OSErr err = FSCreateFile(file, creator, fileType);
  if (err == dupFNErr && inDataFork) {
    err = FSDeleteObject(file);
    if (err == noErr) err = FSCreateFile(file, creator, fileType);
  } else if (err == dupFNErr) {
    // The existing file keeps its own creator and type; whether its data leaves room for a map is
    // settled by FSCreateResourceFile below.
    err = noErr;
  }
  if (err != noErr) return err;
  return FSCreateResourceFile(file);
}

SInt16 OpenResourceFileSpec(const FSRef& file, SInt8 permission) {
  if (permission == 0) {
    Boolean inChain = false;
    SInt16 refNum = -1;
    if (FSResourceFileAlreadyOpen(file, &inChain, &refNum)) return refNum;
  }
  SInt16 refNum = -1;
  if (FSOpenResourceFile(file, permission, &refNum) != noErr) return -1;
  return refNum;
}

namespace {

// Follows an alias file to its target; other items are themselves.
bool Resolve(const FSRef& item, FSRef* target, bool* isFolder) {
  if (FSIsAliasFile(item)) return FSResolveAliasFile(item, target, isFolder) == noErr;
  bool folder = false;
  if (FSRefExists(item, &folder) != noErr) return false;
  *target = item;
  *isFolder = folder;
  return true;
}

}  // namespace

bool ResolveFirstItemInFolder(const FSRef& item, FSRef* file) {
  FSRef resolved;
  bool isFolder = false;
  if (!Resolve(item, &resolved, &isFolder)) return false;
  if (isFolder) {
    FSRef firstAlias, firstVisible;
    bool haveAlias = false, haveVisible = false;
    FSRef child;
    for (SInt32 i = 1; !haveAlias && FSGetFolderItem(resolved, i, &child) == noErr; ++i) {
      if (FSIsAliasFile(child)) {
        // An alias is taken without asking whether it is visible.
        firstAlias = child;
        haveAlias = true;
        continue;
      }
      FSCatalogInfo info;
      // The walk goes on after a visible item is found, because an alias later in the folder still
      // wins: b-code gives way to z-link.
      if (haveVisible || FSGetCatalogInfo(child, &info) != noErr) continue;
      if (info.finderFlags & kIsInvisible) continue;
      firstVisible = child;
      haveVisible = true;
    }
    if (!haveAlias && !haveVisible) return false;
    if (!Resolve(haveAlias ? firstAlias : firstVisible, &resolved, &isFolder)) return false;
  }
  // A chosen item that is itself a folder is refused, not searched.
  if (isFolder) return false;
  *file = resolved;
  return true;
}
