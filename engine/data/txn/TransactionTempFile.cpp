/*
 * Keeps one process's bytes in an append-only file: Append writes at the end and hands back the
 * offset that Read later needs. A nonzero fork_ marks the file as open, and end_ counts the bytes
 * written whole. Delete closes and removes it, so a later Append starts again at offset 0. The
 * leftover sweep goes by name prefix alone.
 */
#include "engine/data/txn/TransactionTempFile.h"

#include "engine/data/DataFile.h"

namespace {

constexpr const char* kTempFilePrefix = ".TempCache.";
constexpr OSType kTempFileType = 'QTMP';
constexpr OSType kTempFileCreator = 'Q706';

[[nodiscard]] OSErr DataFolder(FSRef* folder) {
  return OpenDataFileFolder(folder) ? OSErr(noErr) : OSErr(fnfErr);
}

}  // namespace

std::string TransactionTempFileName(SInt16 process) {
  return kTempFilePrefix + std::to_string(process);
}

OSErr TransactionTempFileRef(SInt16 process, FSRef* file) {
  FSRef folder;
  if (OSErr err = DataFolder(&folder)) return err;
  return FSMakeChildRef(folder, TransactionTempFileName(process), file);
}

OSErr TransactionTempFile::Append(const void* data, SInt32 count, SInt64* position) {
  if (!fork_) {
    if (OSErr err = TransactionTempFileRef(process_, &ref_)) return err;
    // A file of that name is another run's leftover: its bytes mean nothing.
    if (FSRefExists(ref_) == noErr)
      IgnoreError(FSDeleteObject(ref_), "a leftover that stays makes the creation below fail");
    if (OSErr err = FSCreateFile(ref_, kTempFileCreator, kTempFileType)) return err;
    if (OSErr err = FSOpenFork(ref_, fsRdWrPerm, &fork_)) {
      // Zero keeps the next Append on the creation path.
      fork_ = 0;
      IgnoreError(FSDeleteObject(ref_), "cleaning up after a failure the caller hears");
      return err;
    }
    end_ = 0;
  }
  SInt32 actual = 0;
  OSErr err = FSWriteFork(fork_, fsFromStart, end_, count, data, &actual);
  if (err == noErr && actual != count) err = ioErr;
  if (err) return err;
  *position = end_;
  // Moves only after a whole write, so the next append overwrites a short one. With end_ 100 and
  // count 40, *position is 100 and end_ becomes 140.
  end_ += count;
  return noErr;
}

OSErr TransactionTempFile::Read(SInt64 position, void* data, SInt32 count) {
  if (!fork_ || position < 0 || position + count > end_) return eofErr;
  SInt32 actual = 0;
  OSErr err = FSReadFork(fork_, fsFromStart, position, count, data, &actual);
  if (err == noErr && actual != count) err = eofErr;
  return err;
}

OSErr TransactionTempFile::Delete() {
  if (!fork_) return noErr;
  OSErr err = FSCloseFork(fork_);
  // Cleared even when closing failed, so a second Delete does nothing.
  fork_ = 0;
  OSErr removed = FSDeleteObject(ref_);
  return err ? err : removed;
}

SInt32 DeleteLeftoverTransactionFiles() {
  FSRef folder;
  if (DataFolder(&folder) != noErr) return 0;
  // Collected first, because deleting during the indexed walk could shift later items and skip
  // some.
  std::vector<FSRef> leftovers;
  FSRef item;
  for (SInt32 i = 1; FSGetFolderItem(folder, i, &item) == noErr; ++i)
    if (FSRefGetName(item).rfind(kTempFilePrefix, 0) == 0) leftovers.push_back(item);
  SInt32 deleted = 0;
  for (const FSRef& f : leftovers)
    if (FSDeleteObject(f) == noErr) ++deleted;
  return deleted;
}
