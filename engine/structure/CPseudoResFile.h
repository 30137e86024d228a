// CPseudoResFile: one open pseudo-resource file (the structure file, its
// alternate file, or any other file of the format in PseudoResFormat.h).
//
// The object holds the file's type list in memory, reads resource data on
// demand and keeps it (a data handle per entry, owned by the file), keeps
// changed data until WriteTypeList writes it back, allocates and frees the
// file's 64-byte units through the allocation map, keeps resource names in
// the file's own 'NAM#' 128, scrambles protected resources, converts the data
// of a foreign (little-endian) file to the big-endian order the program reads
// and back, and records which process holds the editing lock of a resource.
//
// Every operation leaves its result in PseudoResError() (below); "success"
// results are true exactly when that code is 0. No operation yields, so each
// one is atomic with respect to the cooperative processes.
//
// The files and their manager (below) are one mechanism: the chain of open
// files runs through the files themselves, each object registers itself in
// the manager's list of all files on construction, Open and Create put it at
// the head of the chain, and a file reads its resource names through the
// chain. The program-wide calls over the chain are in PseudoResources.h.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/structure/PseudoResFormat.h"
#include "engine/structure/PseudoResStorage.h"
#include "platform/MacTypes.h"

class CPseudoResFile;

// One entry of the type list, in host order. `data` is the file's handle of
// the resource's bytes (big-endian, unscrambled), or null when not loaded.
struct PseudoResEntry {
  Handle data = nullptr;
  SInt32 address = 0;
  SInt32 length = 0;  // 8 + data size; 0 for an entry that never had data
  UInt16 attributes = 0;
  SInt16 id = 0;
  SInt32 stamp = 0;
};

struct PseudoResTypeRecord {
  ResType type = 0;
  std::vector<PseudoResEntry> entries;
};

// Supplies scrambling keys (the module manager while it loads modules);
// 0 means "no key of mine", and the entry's stamp is used.
class PseudoResKeyProvider {
 public:
  virtual ~PseudoResKeyProvider() = default;
  virtual UInt32 GetResourceKey(ResType type, SInt16 id) = 0;
};

// Called by VisitResource with the fetched data; answers success.
class PseudoResVisitor {
 public:
  virtual ~PseudoResVisitor() = default;
  virtual bool Visit(CPseudoResFile* file, SInt32 typeIndex, SInt32 entryIndex, Handle data) = 0;
};

// Progress of the long checks: (done, total, user value); a true answer
// stops the check with -128.
using PseudoResProgressProc = bool (*)(SInt32 done, SInt32 total, void* userValue);

class CPseudoResFile {
 public:
  // Registers the object in the list of all files; opens nothing.
  CPseudoResFile(const std::string& colonPath, bool readOnly);
  // Unlinks from the chain, disposes every data handle, unregisters.
  virtual ~CPseudoResFile();
  CPseudoResFile(const CPseudoResFile&) = delete;
  CPseudoResFile& operator=(const CPseudoResFile&) = delete;

  // Opens the file (either byte order) and joins the chain as head and
  // current. -1 not a pseudo-resource file or a damaged header, -2 type list
  // unreadable or damaged, -128 refused, or a file error. The fork is closed
  // on failure.
  virtual bool Open();
  // Whether changes can be written: false when the file was asked for
  // read-only, or when writing was refused and it opened read-only instead
  // (another writer holds it, or the permissions forbid it).
  bool IsWritable() const { return !readOnly_ && headerWritable_; }
  // The conversion reader for files of the previous generation ('DDUU',
  // big-endian, 16-byte entries); the next write-back stores 20-byte entries.
  bool OpenOld();
  // Creates a new empty file (opening it instead when it exists: -48 when
  // that open fails) and joins the chain.
  virtual bool Create(OSType creator, OSType fileType);
  // Writes back (when asked and write-back), writes the closing header and
  // deletes the object (and its alternate file first). A file whose open
  // mark is still deferred (DeferOpenMark) gets no closing header: closed
  // without a write-back, it is left as it was.
  void Close(bool writeFirst);
  // Call before Open: the opening writes nothing, not even the header's
  // mark that the file is open for writing, so that an opening refused
  // later leaves the file untouched. MarkOpenForWriting writes the mark
  // once the opening goes on (a write-back writes it too).
  void DeferOpenMark() { openMarkDeferred_ = true; }
  bool OpenMarkDeferred() const { return openMarkDeferred_; }
  // Writes the deferred mark in place (nothing when the file carries one
  // already); false, with the error set, when the header cannot be written.
  bool MarkOpenForWriting();

  // Adds or replaces a resource; the file owns `data` (may be null: an entry
  // without data) from now on. On failure (false, the error set) nothing is
  // added or replaced and the caller keeps `data`.
  bool AddResource(Handle data, ResType type, SInt16 id);
  // Writes the data at once without keeping it; never scrambled. A stamp of
  // 0 given to WriteResourceHandle means now.
  bool WriteResourceHandle(Handle data, ResType type, SInt16 id, SInt32 stamp);
  bool WriteResourceData(const void* data, SInt32 length, ResType type, SInt16 id, SInt32 stamp);

  // Names (the file's 'NAM#' 128; at most 31 characters).
  SInt16 GetNamedResource(ResType type, ConstStringPtr name, bool includeHidden);
  bool GetResourceName(ResType type, SInt16 id, StringPtr name32);
  bool SetResourceName(ResType type, SInt16 id, ConstStringPtr name);
  // A cleared handle of 32 bytes per id, in GetResourceIds order.
  Handle GetResourceNames(ResType type);

  std::vector<SInt16> GetResourceIds(ResType type);
  std::vector<ResType> GetTypes();
  // Data size, or -1 (and -5) when absent.
  SInt32 GetResourceSize(ResType type, SInt16 id);
  // Type at index 1..count, else '????'.
  ResType GetIndType(SInt32 index);
  // A new handle with the stored data (still scrambled if so); the entry
  // is not touched.
  Handle ReadResourceCopy(ResType type, SInt16 id, SInt32* stamp);
  // The file's handle of the data, loaded when needed. -5 when absent.
  Handle GetResource(ResType type, SInt16 id, bool includeHidden);
  bool VisitResource(ResType type, SInt16 id, bool includeHidden, PseudoResVisitor* visitor);
  Handle GetIndResource(ResType type, SInt32 index);
  // Loads resources 1..count of the type; ids and names optional.
  SInt32 ListResources(ResType type, SInt32 count, std::vector<Handle>* handles,
                       std::vector<SInt16>* ids, std::vector<std::string>* names);
  // Take the entry out; its data handle passes to the caller.
  bool RemoveResourceByHandle(Handle data);
  bool RemoveResource(ResType type, SInt16 id, bool includeHidden);
  bool DeleteEntry(ResType type, SInt16 id);
  bool RemoveAllOfType(ResType type);
  bool WasFetched(Handle data);
  SInt32 CountTypes();
  Handle GetEntryHandle(ResType type, SInt16 id);
  bool GetResInfo(Handle data, SInt16* id, ResType* type);
  bool ReleaseResource(Handle data);
  // 18-byte big-endian records: type, id, data size, address, stamp.
  Handle GetDirectory();
  // Records the change of a resource's data (sizes it anew); indexes 0 mean
  // "find by handle". -9980 when another process holds the editing lock.
  bool ChangedResource(Handle data, SInt32 typeIndex, SInt32 entryIndex);
  // Types from the last, entries from the first; 1-based indexes.
  bool FindEntry(ResType type, SInt16 id, SInt32* typeIndex, SInt32* entryIndex,
                 bool includeHidden);
  bool WriteChangedData();
  // The write-back: changed data, type list, map table move, header, pages,
  // map table.
  bool WriteTypeList();
  bool FindHandle(Handle data, SInt32* typeIndex, SInt32* entryIndex);

  enum HandleOp : SInt16 {
    kOpLock = 1,
    kOpUnlock = 2,
    kOpPurgeable = 3,
    kOpNonPurgeable = 4,
    kOpDetach = 5,
    kOpScrambleVariant = 6,
    kOpScramble = 7,
    kOpUnscramble = 8,
  };
  bool HandleOperation(Handle data, SInt16 operation);
  bool LockResource(Handle data) { return HandleOperation(data, kOpLock); }
  bool UnlockResource(Handle data) { return HandleOperation(data, kOpUnlock); }
  bool MakePurgeable(Handle data) { return HandleOperation(data, kOpPurgeable); }
  bool MakeNonPurgeable(Handle data) { return HandleOperation(data, kOpNonPurgeable); }
  bool DetachResource(Handle data) { return HandleOperation(data, kOpDetach); }
  bool ScrambleResource(Handle data) { return HandleOperation(data, kOpScrambleVariant); }

  bool GetIndResourceInfo(ResType type, SInt32 index, UInt16* attributes, SInt16* id);
  SInt32 GetStampByHandle(Handle data);
  SInt32 GetStamp(ResType type, SInt16 id, bool includeHidden);
  SInt32 CountResources(ResType type, bool includeHidden);
  // A free id in 1..32,767 drawn from the random generator; 0 and -6 when
  // the type is full.
  SInt16 UniqueID(ResType type);
  Handle FindDuplicateIds(PseudoResProgressProc progress, void* userValue);
  // Every entry's block lies inside the file and is marked used, and no two
  // blocks share a unit (-7).
  bool CheckAllocation(PseudoResProgressProc progress, void* userValue);
  // What the last opening or allocation check found wrong (empty: nothing).
  const std::string& DamageFound() const { return damage_; }
  bool IsWriteBack() const { return writeBack_; }
  // int16 type count; per type int16 n, type, n ids, n stamps (big-endian).
  Handle GetCatalog();
  bool ReleaseEditLock(ResType type, SInt16 id);
  SInt16 GetEditLockOwner(ResType type, SInt16 id);
  Handle GetResourceForEditing(ResType type, SInt16 id, bool* lockedByOther, bool includeHidden);
  SInt32 FindTypeIndex(ResType type);
  bool WriteTypeListData();

  // Unlocks every entry whose editing lock holds the process number.
  void ReleaseEditLocksOf(SInt16 processNumber);
  // Releases purgeable data until more than `want` bytes are freed.
  SInt64 Purge(SInt64 want);

  // Field access for the manager and the alternate file.
  SInt16 RefNum() const { return refNum_; }
  OSType KindTag() const { return kindTag_; }
  void SetKindTag(OSType tag) { kindTag_ = tag; }
  const std::string& Path() const { return path_; }
  // The file itself: Path(), a symbolic link at its end resolved as the file
  // opened. Its companions (the alternate file) lie beside it.
  const std::string& FilePath() const { return file_; }
  bool IsNative() const { return native_; }
  bool IsForkOpen() const { return fork_ != nullptr; }
  OSType VersionTag() const { return versionTag_; }
  bool WasOpen() const { return wasOpen_; }
  SInt32 TotalSize() const { return totalSize_; }
  void SetWriteBack(bool on) { writeBack_ = on; }
  void SetKeyProvider(PseudoResKeyProvider* provider) { keyProvider_ = provider; }
  CPseudoResFile* Next() const { return next_; }
  void SetNext(CPseudoResFile* next) { next_ = next; }
  // The structure's alternate file (a CPseudoCustResFile, which sets it):
  // it closes with this file and goes when this file does.
  CPseudoResFile* AlternateFile() const { return alternate_; }
  void SetAlternateFile(CPseudoResFile* file) { alternate_ = file; }
  const std::vector<PseudoResTypeRecord>& TypeList() const { return types_; }

 protected:
  // Guards of the alternate file: reads do nothing while the file is not
  // open, writes first make sure it exists.
  virtual bool MayRead() { return true; }
  virtual bool PrepareWrite() { return true; }
  // Called after a successful open or create: joins the chain.
  virtual void JoinChain();
  bool OpenFile(bool oldFormat);
  bool CreateFile(OSType creator, OSType fileType);
  // Closes the fork and forgets the type list and map (no writing).
  void Shutdown();

 private:
  struct MapPage {
    UInt8 bits[pseudores::kMapPageSize];
    bool changed;
  };

  // I/O with the seek rule: a write at a position past the fork's end but
  // below the total size + 512 first extends the fork with 512-byte zero
  // blocks; a read past the fork's end fails (eofErr).
  // While a write-back is staged, writes go to the staged pages instead of
  // the fork and reads see them.
  [[nodiscard]] OSErr Seek(SInt64 position);
  [[nodiscard]] OSErr ReadAt(SInt64 position, SInt32 count, void* buffer);
  [[nodiscard]] OSErr WriteAt(SInt64 position, SInt32 count, const void* buffer);

  [[nodiscard]] OSErr ReadHeader(UInt8 header[pseudores::kHeaderSize]);
  [[nodiscard]] OSErr WriteHeader(bool openForWriting);
  [[nodiscard]] OSErr ReadTypeList(SInt32 entrySize, SInt32 openTime);
  [[nodiscard]] OSErr ReadMapTable();
  [[nodiscard]] OSErr ValidateLayout();
  [[nodiscard]] OSErr Damage(OSErr code, std::string what);

  // Allocation map.
  [[nodiscard]] OSErr GetPage(SInt32 index, MapPage** page);
  [[nodiscard]] OSErr Allocate(SInt32 size, SInt32* address);
  [[nodiscard]] OSErr Free(SInt32 address, SInt32 length);
  [[nodiscard]] OSErr SetUnits(SInt64 firstUnit, SInt64 count, bool used);
  [[nodiscard]] OSErr PlaceNewPages(size_t firstNewPage);

  // Entries and data.
  PseudoResEntry* EntryAt(SInt32 typeIndex, SInt32 entryIndex);
  [[nodiscard]] OSErr LoadEntryData(ResType type, PseudoResEntry* entry);
  [[nodiscard]] OSErr WriteEntryData(ResType type, PseudoResEntry* entry);
  UInt32 ScrambleKey(ResType type, const PseudoResEntry& entry);
  // The byte-order conversions of a foreign file's resource data, read
  // (from the file's order) or about to be written (to it). A conversion
  // that stops short leaves the rest of the data as it was: said once per
  // resource, with its type and id.
  void ConvertFromFileOrder(ResType type, SInt16 id, SInt32 size, void* data);
  void ConvertToFileOrder(ResType type, SInt16 id, SInt32 size, void* data);
  void NoteConversionStop(ResType type, SInt16 id);
  void TakeEntryOut(SInt32 typeIndex, SInt32 entryIndex, bool freeBlock);
  void RemoveName(ResType type, SInt16 id);
  bool RemoveEntryAt(SInt32 typeIndex, SInt32 entryIndex, ResType type, SInt16 id);
  Handle LoadAt(SInt32 typeIndex, SInt32 entryIndex, bool rereadEmpty);
  std::vector<UInt8> EncodeTypeList() const;
  // The write-back never writes into the file it replaces: its writes are
  // staged in memory (pages of the file as it will be), then a copy of the
  // file with them is written beside it, made durable and moved over it.
  // A crash leaves the old file or the new one, whole. Staged pages stay
  // until a copy replaced the file, so a failed write-back is retried whole.
  bool Staging() const { return writingBack_ || !staged_.empty(); }
  bool StageWriteBack();
  [[nodiscard]] OSErr ForkEnd(SInt64* end);
  [[nodiscard]] OSErr StageWrite(SInt64 position, SInt32 count, const UInt8* bytes);
  void PatchStaged(SInt64 position, SInt64 count, UInt8* buffer) const;
  [[nodiscard]] OSErr ReplaceWithStaged();
  // Space freed outside a write-back may still hold data the file on disk
  // names: it is freed only when the next write-back begins, so the data
  // written at once in between never lands on it.
  [[nodiscard]] OSErr ApplyPendingFrees();
  [[nodiscard]] OSErr WriteMapTable();
  void DisposeTypeList();

  std::string path_;
  // The file the forks open and the write-back replaces: path_'s target
  // when path_ is a symbolic link, resolved once when the file opens, so
  // that the link stays a link and its target takes every write.
  std::string file_;
  std::unique_ptr<PseudoResFork> fork_;
  SInt16 refNum_ = 0;
  OSType kindTag_ = 'None';
  SInt32 totalSize_ = 0;
  SInt32 typeListOffset_ = 0;
  SInt32 mapTableOffset_ = 0;
  SInt32 typeListLength_ = 0;
  // The bytes the fork held when it was opened, and what its opening found
  // wrong (empty when nothing).
  SInt64 held_ = 0;
  std::string damage_;
  std::vector<SInt32> mapTable_;
  std::vector<std::unique_ptr<MapPage>> pages_;
  std::vector<PseudoResTypeRecord> types_;
  bool typeListChanged_ = false;
  CPseudoResFile* next_ = nullptr;
  CPseudoResFile* alternate_ = nullptr;
  bool readOnly_;
  bool headerWritable_ = true;
  bool mapTableChanged_ = false;
  bool native_ = true;
  bool writeBack_ = true;
  bool wasOpen_ = false;
  OSType versionTag_ = pseudores::kTagNew;
  PseudoResKeyProvider* keyProvider_ = nullptr;
  bool writingBack_ = false;
  // The open mark waits for MarkOpenForWriting or a write-back.
  bool openMarkDeferred_ = false;
  std::map<SInt64, std::vector<UInt8>> staged_;          // pages by index
  SInt64 stagedEnd_ = 0;                                 // the staged file's end
  std::vector<std::pair<SInt32, SInt32>> pendingFrees_;  // address, length
  std::set<std::pair<ResType, SInt16>> conversionStopsSaid_;
};

// CPseudoResManager: the one manager of pseudo-resource files. It keeps the
// chain of open files (newest first) with a current file, and the list of
// every constructed file object. A search for a resource starts at the
// current file and walks the chain to its end, so files opened after the
// current one are hidden until made current. The list of all files (in
// order of construction) traces a data handle back to its file.
//
// The current file is program-wide, not per process: code that changes it
// for a moment restores it before it yields.
class CPseudoResManager {
 public:
  // From the current file along the chain; -4 when there is no current file.
  bool AddResource(Handle data, ResType type, SInt16 id);
  bool WriteResourceData(const void* data, SInt32 length, ResType type, SInt16 id, SInt32 stamp);
  Handle GetResource(ResType type, SInt16 id, bool includeHidden);
  bool VisitResource(ResType type, SInt16 id, bool includeHidden, PseudoResVisitor* visitor);
  SInt16 GetNamedResource(ResType type, ConstStringPtr name, bool includeHidden);
  bool GetResourceName(ResType type, SInt16 id, StringPtr name32);
  bool SetResourceName(ResType type, SInt16 id, ConstStringPtr name);
  Handle GetResourceNames(ResType type);
  std::vector<SInt16> GetResourceIds(ResType type);
  std::vector<ResType> GetTypes();
  SInt32 GetResourceSize(ResType type, SInt16 id);
  bool ChangedResource(Handle data);
  Handle GetEntryHandle(ResType type, SInt16 id);
  // The file that holds a data handle, last registered first; -3 when none.
  CPseudoResFile* FindFileOfHandle(Handle data);
  // The first file from the current one that has the entry (hidden included).
  CPseudoResFile* FindFileWithEntry(ResType type, SInt16 id);

  CPseudoResFile* Current() const { return current_; }
  // The current file; null, with err left in PseudoResError, when none is.
  CPseudoResFile* CurrentOrFail(OSErr err);
  void SetCurrent(CPseudoResFile* file) { current_ = file; }
  CPseudoResFile* Head() const { return head_; }
  bool InChain(const CPseudoResFile* file) const;
  // Puts the file at the head of the chain and makes it current.
  void Link(CPseudoResFile* file);
  // Takes the file out of the chain; the current file moves to the next
  // file, or to the previous one when the file was the last.
  void Unlink(CPseudoResFile* file);

  void Register(CPseudoResFile* file) { all_.push_back(file); }
  void Unregister(CPseudoResFile* file);
  const std::vector<CPseudoResFile*>& AllFiles() const { return all_; }
  // Last registered first; null (without error) for 0.
  CPseudoResFile* FindByRefNum(SInt16 refNum) const;

 private:
  CPseudoResFile* current_ = nullptr;
  CPseudoResFile* head_ = nullptr;
  std::vector<CPseudoResFile*> all_;
};

// The manager; made by InitPseudoResources (or on first use).
CPseudoResManager& PseudoResManager();

// The values every file and every program-wide call shares (PseudoResources.h
// has the calls). The result of the last call: 0 or the codes listed there.
[[nodiscard]] OSErr PseudoResError();
void SetPseudoResError(OSErr err);
// Records the structure's file object (kind tag 'BAS5'); null clears it.
void SetBaseFile(CPseudoResFile* file);
CPseudoResFile* GetBaseFile();
// A reference number no registered file holds.
SInt16 NextPseudoResRefNum();
// Resource loading for every file; answers the previous setting.
bool SetPseudoResLoad(bool on);
bool PseudoResLoadEnabled();
