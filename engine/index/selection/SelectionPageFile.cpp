/*
 * Keeps a selection too large for memory on disk, as fixed pages addressed by page number. Create
 * builds the name from table, process and serial, opens the file and empties it, and after that
 * ReadPage and WritePage work at page offsets. A refNum_ of 0 means no file is open: the page
 * calls and Rename then answer fnOpnErr, while Remove has nothing to do. The object owns the file
 * on disk as well as the open fork, so its destructor deletes both.
 */
#include "engine/index/selection/SelectionPageFile.h"

#include <string>

#include "framework/system/ProgramNames.h"
#include "platform/Endian.h"

namespace {

bool gHaveFolder = false;
FSRef gFolder;

}  // namespace

void SetSelectionPageFolder(const FSRef* folder) {
  gHaveFolder = folder != nullptr;
  if (folder) gFolder = *folder;
}

OSErr SelectionPageFileRef(SInt16 table, SInt16 process, FSRef* ref, SInt32 serial) {
  FSRef folder = gFolder;
  if (!gHaveFolder) {
    OSErr err = FSFindTemporaryFolder(&folder);
    if (err != noErr) return err;
  }
  Str255 name;
  MakeSelectionFileName(table, process, name);
  // The name is a Pascal string, with its length in byte 0 and its text from byte 1.
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  // A selection kept aside gets its serial before the extension.
  if (serial != 0) text.insert(text.size() - 4, std::string("-").append(std::to_string(serial)));
  return FSMakeChildRef(folder, text, ref);
}

SelectionPageFile::~SelectionPageFile() {
  IgnoreError(Remove(), "a destructor has no one to tell");
}

OSErr SelectionPageFile::Create(SInt16 table, SInt16 process, SInt32 serial) {
  IgnoreError(Remove(), "a file left from before is replaced below");
  OSErr err = SelectionPageFileRef(table, process, &ref_, serial);
  if (err != noErr) return err;
  err = FSCreateFile(ref_, 'Q706', 'Q7SL');
  if (err != noErr && err != dupFNErr) return err;
  err = FSOpenFork(ref_, fsRdWrPerm, &refNum_);
  if (err != noErr) {
    refNum_ = 0;
    return err;
  }
  // A file left by an earlier run of a process with the same number.
  err = FSSetForkSize(refNum_, fsFromStart, 0);
  if (err != noErr) IgnoreError(Remove(), "cleaning up after a failure the caller hears");
  return err;
}

OSErr SelectionPageFile::ReadPage(SInt32 page, SInt32* numbers) {
  if (!refNum_) return fnOpnErr;
  UInt8 bytes[kSelectionPageBytes];
  SInt32 got = 0;
  // Page 3 starts at byte 3 * 4,096 = 12,288; the product is taken in 64 bits so that a high page
  // number cannot overflow.
  OSErr err = FSReadFork(refNum_, fsFromStart, SInt64(page) * kSelectionPageBytes,
                         kSelectionPageBytes, bytes, &got);
  // Reaching the end of the file is no failure here: a page never written gives no bytes and reads
  // as 1,024 times -1.
  if (err != noErr && err != eofErr) return err;
  const SInt32 entries = got / 4;
  for (SInt32 i = 0; i < entries; ++i) numbers[i] = SInt32(platform::ReadBE32(bytes + i * 4));
  for (SInt32 i = entries; i < kSelectionPageEntries; ++i) numbers[i] = -1;
  return noErr;
}

OSErr SelectionPageFile::WritePage(SInt32 page, const SInt32* numbers) {
  if (!refNum_) return fnOpnErr;
  UInt8 bytes[kSelectionPageBytes];
  for (SInt32 i = 0; i < kSelectionPageEntries; ++i)
    platform::WriteBE32(bytes + i * 4, UInt32(numbers[i]));
  SInt32 put = 0;
  OSErr err = FSWriteFork(refNum_, fsFromStart, SInt64(page) * kSelectionPageBytes,
                          kSelectionPageBytes, bytes, &put);
  // A short write that reports no error would leave a torn page, so it counts as an I/O error.
  if (err == noErr && put != kSelectionPageBytes) err = ioErr;
  return err;
}

OSErr SelectionPageFile::Rename(SInt16 table, SInt16 process, SInt32 serial) {
  if (!refNum_) return fnOpnErr;
  FSRef target;
  OSErr err = SelectionPageFileRef(table, process, &target, serial);
  // When the file already has the wanted name it must return here, or the delete below would hit
  // the open file itself.
  if (err != noErr || target == ref_) return err;
  // A leftover of the same name (an earlier run) gives way.
  IgnoreError(FSDeleteObject(target), "a leftover of the same name may well not exist");
  std::string name = target.posixPath.substr(target.posixPath.rfind('/') + 1);
  FSRef renamed;
  err = FSRenameObject(ref_, name, &renamed);
  // Remove deletes through ref_, so it has to follow the new name.
  if (err == noErr) ref_ = renamed;
  return err;
}

OSErr SelectionPageFile::Remove() {
  if (!refNum_) return noErr;
  const OSErr closed = FSCloseFork(refNum_);
  // Cleared even when closing failed, so that a second Remove does not close the same fork again.
  // The delete is still tried, and the closing error is the one reported if both fail.
  refNum_ = 0;
  const OSErr deleted = FSDeleteObject(ref_);
  return closed != noErr ? closed : deleted;
}
