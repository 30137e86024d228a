// Writing a whole file so that a failure never leaves half of it: the bytes
// go to a new file beside it, which replaces it in one step once they are on
// disk.
#include <string>

#include "platform/Files.h"
#include "platform/VolumeFolderIds.h"

OSErr FSpWriteFileReplacing(const FSSpec& spec, const UInt8* bytes, SInt32 length, OSType fileType,
                            OSType creator) {
  FSRef target;
  OSErr err = FSpMakeFSRef(spec, &target);
  const bool exists = err == noErr;
  if (err != noErr && err != fnfErr) return err;
  if (exists) {
    bool isFolder = false;
    if (FSRefExists(target, &isFolder) == noErr && isFolder) return dupFNErr;
    // A link stays a link: its target takes the bytes.
    FSRef behind;
    err = FSItemBehindLink(target, &behind);
    if (err != noErr) return err;
    target = behind;
  }
  FSRef folder, replacement;
  err = FSGetParentRef(target, &folder);
  if (err != noErr) return err;
  const std::string name = FSRefGetName(target);
  err = FSMakeChildRef(folder, '.' + name.substr(0, 200) + ".q7new", &replacement);
  if (err != noErr) return err;
  if (exists) {
    err = FSCreateReplacementFile(target, replacement);
    if (err == noErr) err = FSSetFinderInfo(replacement, fileType, creator, 0);
  } else {
    err = FSDeleteObject(replacement);
    if (err == fnfErr) err = noErr;
    if (err == noErr) err = FSCreateFile(replacement, creator, fileType);
  }
  if (err != noErr) return err;
  SInt16 fork = 0;
  err = FSOpenFork(replacement, fsRdWrPerm, &fork);
  if (err == noErr) {
    SInt32 written = length;
    err = FSSetForkSize(fork, fsFromStart, length);
    if (err == noErr && length > 0)
      err = FSWriteFork(fork, fsFromStart, 0, length, bytes, &written);
    if (err == noErr) err = FSFlushFork(fork);
    const OSErr closed = FSCloseFork(fork);
    if (err == noErr) err = closed;
  }
  if (err == noErr) err = FSReplaceObject(replacement, target);
  if (err == noErr) return FSSyncParentFolder(target);
  IgnoreError(FSDeleteObject(replacement), "the document itself is untouched");
  return err;
}
