// The volumes pseudo-resource files open through.
#include "engine/structure/PseudoResStorage.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

namespace {

// A data fork of the platform's File Manager.
class PlatformFork : public PseudoResFork {
 public:
  // Takes over an fork reference that is already open. The destructor closes it, so the reference
  // must not be closed anywhere else.
  explicit PlatformFork(SInt16 refNum) : refNum_(refNum) {}
  ~PlatformFork() override { IgnoreError(FSCloseFork(refNum_), "a destructor has no one to tell"); }
  OSErr Read(SInt64 position, SInt32 count, void* buffer) override {
    // The count of bytes moved is dropped, so a caller learns of a short read from the result code
    // alone.
    SInt32 actual = 0;
    return FSReadFork(refNum_, fsFromStart, position, count, buffer, &actual);
  }
  OSErr Write(SInt64 position, SInt32 count, const void* buffer) override {
    SInt32 actual = 0;
    return FSWriteFork(refNum_, fsFromStart, position, count, buffer, &actual);
  }
  OSErr GetEOF(SInt64* eof) override { return FSGetForkSize(refNum_, eof); }
  OSErr Flush() override { return FSFlushFork(refNum_); }

 private:
  SInt16 refNum_;
};

// Every operation turns its colon path into a ref afresh and keeps none between calls, so a file
// renamed or replaced in the meantime is found by its current path.
class PlatformVolume : public PseudoResVolume {
 public:
  OSErr CreateFile(const std::string& colonPath, OSType creator, OSType fileType) override {
    FSRef ref;
    OSErr err = FSMakeRefFromColonPath(colonPath, &ref);
    return err != noErr ? err : FSCreateFile(ref, creator, fileType);
  }
  OSErr OpenFork(const std::string& colonPath, bool forWriting,
                 std::unique_ptr<PseudoResFork>* fork) override {
    FSRef ref;
    OSErr err = FSMakeRefFromColonPath(colonPath, &ref);
    SInt16 refNum = 0;
    // The fork is handed out on success alone; on a failure the caller's pointer keeps its old
    // value.
    if (err == noErr) err = FSOpenFork(ref, forWriting ? fsRdWrPerm : fsRdPerm, &refNum);
    if (err == noErr) *fork = std::make_unique<PlatformFork>(refNum);
    return err;
  }
  OSErr CreateReplacement(const std::string& colonPath,
                          const std::string& replacementPath) override {
    FSRef original, replacement;
    OSErr err = FSMakeRefFromColonPath(colonPath, &original);
    if (err == noErr) err = FSMakeRefFromColonPath(replacementPath, &replacement);
    if (err != noErr) return err;
    // Clears away a copy left at the replacement path. fnfErr is the usual case of nothing being
    // there; another error stops here, before a file is created.
    err = FSDeleteObject(replacement);
    if (err != noErr && err != fnfErr) return err;
    return FSCreateReplacementFile(original, replacement);
  }
  std::string FileBehind(const std::string& colonPath) override {
    FSRef ref, behind;
    // If either step fails, the given path is the answer, so the caller always gets a path it can
    // go on with.
    if (FSMakeRefFromColonPath(colonPath, &ref) != noErr || FSItemBehindLink(ref, &behind) != noErr)
      return colonPath;
    return FSRefGetColonPath(behind);
  }
  OSErr Replace(const std::string& replacementPath, const std::string& colonPath) override {
    FSRef replacement, target;
    OSErr err = FSMakeRefFromColonPath(replacementPath, &replacement);
    if (err == noErr) err = FSMakeRefFromColonPath(colonPath, &target);
    if (err == noErr) err = FSReplaceObject(replacement, target);
    // The sync follows the swap, so an error from it is returned when the new file is already in
    // place. A failure of Replace therefore does not prove that the old file is still there.
    if (err == noErr) err = FSSyncParentFolder(target);
    return err;
  }
  OSErr DeleteFile(const std::string& colonPath) override {
    FSRef ref;
    OSErr err = FSMakeRefFromColonPath(colonPath, &ref);
    return err != noErr ? err : FSDeleteObject(ref);
  }
};

// Built on first use, so code that runs during static initialization can open files without
// depending on the order of initialization.
PseudoResVolume& DefaultVolume() {
  static PlatformVolume volume;
  return volume;
}

// Not owned; null selects the default volume.
PseudoResVolume* gVolume = nullptr;

}  // namespace

PseudoResVolume& CurrentPseudoResVolume() { return gVolume ? *gVolume : DefaultVolume(); }

// Affects later lookups of the current volume; a fork that is already open goes on working with
// the volume that made it.
void SetPseudoResVolume(PseudoResVolume* volume) { gVolume = volume; }

// A fork shares its File with the volume's table, so after the path is deleted or replaced it
// still reads and writes the old bytes. The volume is held by a plain pointer for its counters and
// must outlive the fork.
class MemoryPseudoResFork : public PseudoResFork {
 public:
  MemoryPseudoResFork(MemoryPseudoResVolume* volume,
                      std::shared_ptr<MemoryPseudoResVolume::File> file, bool writable)
      : volume_(volume), file_(std::move(file)), writable_(writable) {}

  OSErr Read(SInt64 position, SInt32 count, void* buffer) override {
    // Counted before the checks, so refused calls are included.
    ++volume_->reads;
    if (position < 0 || count < 0) return paramErr;
    // With a size of 100, reading 20 bytes at 90 copies 10 and gives eofErr. At 150 the difference
    // is -50, which is raised to 0, so nothing is copied. The rest of the buffer is left as it
    // was.
    SInt64 available = std::max<SInt64>(0, std::min<SInt64>(count, file_->size - position));
    MemoryPseudoResVolume::ReadBytes(*file_, position, available, static_cast<UInt8*>(buffer));
    return available < count ? OSErr(eofErr) : OSErr(noErr);
  }
  OSErr Write(SInt64 position, SInt32 count, const void* buffer) override {
    ++volume_->writes;
    if (!writable_) return wrPermErr;
    if (position < 0 || count < 0) return paramErr;
    // Asked after the permission and range checks, so a write refused by those does not use up a
    // step of the countdown. A failing write stores nothing: there are no partial writes here.
    if (volume_->WriteShouldFail()) return ioErr;
    MemoryPseudoResVolume::WriteBytes(*file_, position, count, static_cast<const UInt8*>(buffer));
    return noErr;
  }
  OSErr GetEOF(SInt64* eof) override {
    *eof = file_->size;
    return noErr;
  }
  // Writes go straight into the chunks, so nothing is waiting to be flushed.
  OSErr Flush() override { return noErr; }

 private:
  MemoryPseudoResVolume* volume_;
  std::shared_ptr<MemoryPseudoResVolume::File> file_;
  bool writable_;
};

// Splits the range at chunk borders: 200 bytes at 4,000 are read as 96 from chunk 0 and 104 from
// chunk 1. The caller must keep the range inside the file, since the size is not checked here.
void MemoryPseudoResVolume::ReadBytes(const File& f, SInt64 position, SInt64 count, UInt8* out) {
  while (count > 0) {
    SInt64 index = position / kChunk;
    SInt64 within = position % kChunk;
    SInt64 n = std::min(count, kChunk - within);
    // A lookup with find adds no chunk, so reading a hole keeps the file sparse.
    auto it = f.chunks.find(index);
    if (it == f.chunks.end())
      std::memset(out, 0, size_t(n));
    else
      std::memcpy(out, it->second.data() + within, size_t(n));
    out += n;
    position += n;
    count -= n;
  }
}

void MemoryPseudoResVolume::WriteBytes(File& f, SInt64 position, SInt64 count, const UInt8* in) {
  // The size grows even when count is 0: an empty write at 500 into an empty file makes it 500
  // bytes long, all of them a hole.
  f.size = std::max(f.size, position + count);
  while (count > 0) {
    SInt64 index = position / kChunk;
    SInt64 within = position % kChunk;
    SInt64 n = std::min(count, kChunk - within);
    std::vector<UInt8>& chunk = f.chunks[index];
    // A chunk just created by the lookup is empty. It gets its full 4,096 zeros first, so the copy
    // has room and the bytes around it read as zeros.
    if (chunk.empty()) chunk.assign(size_t(kChunk), 0);
    std::memcpy(chunk.data() + within, in, size_t(n));
    in += n;
    position += n;
    count -= n;
  }
}

// Each call that gets past the checks in Write counts down by one. Set to 3, two writes pass and
// bring the value to 1, where it stays, so the third and later ones fail.
bool MemoryPseudoResVolume::WriteShouldFail() {
  if (failWritesAfter_ <= 0) return false;
  if (failWritesAfter_ > 1) {
    --failWritesAfter_;
    return false;
  }
  return true;  // stays failing until turned off
}

OSErr MemoryPseudoResVolume::CreateFile(const std::string& colonPath, OSType creator,
                                        OSType fileType) {
  // Paths are plain keys of the table with no folders behind them, so dirNFErr does not arise
  // here.
  if (colonPath.empty()) return bdNamErr;
  if (files_.count(colonPath)) return dupFNErr;
  auto file = std::make_shared<File>();
  file->creator = creator;
  file->fileType = fileType;
  files_[colonPath] = file;
  return noErr;
}

OSErr MemoryPseudoResVolume::OpenFork(const std::string& colonPath, bool forWriting,
                                      std::unique_ptr<PseudoResFork>* fork) {
  auto it = files_.find(colonPath);
  if (it == files_.end()) return fnfErr;
  if (forWriting && it->second->locked) return permErr;
  *fork = std::make_unique<MemoryPseudoResFork>(this, it->second, forWriting);
  return noErr;
}

OSErr MemoryPseudoResVolume::CreateReplacement(const std::string& colonPath,
                                               const std::string& replacementPath) {
  auto it = files_.find(colonPath);
  if (it == files_.end()) return fnfErr;
  // The new File starts empty and unlocked, so the copy can be opened for writing even if the
  // original is locked.
  auto file = std::make_shared<File>();
  file->creator = it->second->creator;
  file->fileType = it->second->fileType;
  files_[replacementPath] = file;
  return noErr;
}

OSErr MemoryPseudoResVolume::Replace(const std::string& replacementPath,
                                     const std::string& colonPath) {
  auto it = files_.find(replacementPath);
  if (it == files_.end()) return fnfErr;
  // The lock belongs to the path being replaced, so it carries over to the new file. The count
  // test must come first: indexing a missing path would insert a null pointer and then follow it.
  it->second->locked = files_.count(colonPath) && files_[colonPath]->locked;
  files_[colonPath] = it->second;
  // The iterator is still valid after the insertion above, as a map keeps its iterators. Dropping
  // the old name leaves the file under colonPath alone.
  files_.erase(replacementPath);
  return noErr;
}

OSErr MemoryPseudoResVolume::DeleteFile(const std::string& colonPath) {
  return files_.erase(colonPath) ? OSErr(noErr) : OSErr(fnfErr);
}

bool MemoryPseudoResVolume::Exists(const std::string& colonPath) const {
  return files_.count(colonPath) != 0;
}

std::vector<UInt8> MemoryPseudoResVolume::Contents(const std::string& colonPath) const {
  auto it = files_.find(colonPath);
  if (it == files_.end()) return {};
  std::vector<UInt8> bytes(size_t(it->second->size));
  ReadBytes(*it->second, 0, it->second->size, bytes.data());
  return bytes;
}

void MemoryPseudoResVolume::SetContents(const std::string& colonPath,
                                        const std::vector<UInt8>& bytes) {
  // A new File, not an edit of the old one: type, creator and lock fall back to their defaults,
  // and forks already open keep the earlier bytes.
  auto file = std::make_shared<File>();
  WriteBytes(*file, 0, SInt64(bytes.size()), bytes.data());
  files_[colonPath] = file;
}

void MemoryPseudoResVolume::Poke(const std::string& colonPath, SInt64 position, const void* bytes,
                                 SInt64 count) {
  // Edits the shared File in place, so open forks see the change. Lock, write counter and failure
  // countdown are all bypassed, and a missing file is created with type 0.
  auto& file = files_[colonPath];
  if (!file) file = std::make_shared<File>();
  WriteBytes(*file, position, count, static_cast<const UInt8*>(bytes));
}

SInt64 MemoryPseudoResVolume::FileSize(const std::string& colonPath) const {
  auto it = files_.find(colonPath);
  // -1 sets a missing file apart from an empty one, whose size is 0.
  return it == files_.end() ? -1 : it->second->size;
}

OSType MemoryPseudoResVolume::FileType(const std::string& colonPath) const {
  auto it = files_.find(colonPath);
  // 0 also comes back for a file made by SetContents or Poke, which set no type.
  return it == files_.end() ? 0 : it->second->fileType;
}

// The lock is tested when a fork is opened, so one already open for writing goes on writing.
void MemoryPseudoResVolume::SetLocked(const std::string& colonPath, bool locked) {
  auto it = files_.find(colonPath);
  if (it != files_.end()) it->second->locked = locked;
}
