// The data file's fixed layout is written here and nowhere else. Stored
// structures go through ReadDataLayout/WriteDataLayout, which apply the
// byte-order templates for a foreign file, so no other code needs to know
// which order the open file is in.
//
// The segment table must be readable before the other segments are open, so
// it always lives in segment 1: a rewrite allocates its new block there.
#include "engine/data/DataFile.h"

#include <algorithm>
#include <cstring>

#include "engine/data/DataAllocation.h"
#include "engine/data/DataInUseBitmaps.h"
#include "engine/data/SegmentAllocation.h"
#include "engine/data/TableGlobals.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProcessState.h"
#include "engine/data/base/FileRetry.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"

namespace {

DataFileState gDataFile;

bool gFindMovedSegments = false;
DataFileHooks gHooks;
// What the last AttachDataFile found wrong, in words; empty when nothing.
std::string gDamage;
// The journal's writes not replayed yet, while a file is checked before them.
const std::vector<PendingDataFileWrite>* gPending = nullptr;
// The opening is checking the file: no write reaches it.
bool gWritesHeld = false;
// The version AttachDataFile takes: the current one, or 0 for a conversion.
SInt16 gAttachedVersion = kDataFileVersion;

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

constexpr SInt16 kHeaderTemplate = 44;
constexpr SInt16 kSegmentEntryTemplate = 45;
constexpr SInt16 kTableHeadTemplate = 46;
constexpr SInt16 kTableHeadersTemplate = 48;
constexpr SInt16 kIndexHeaderTemplate = 49;

OSErr Fail(OSErr err) { return LastFileError() = err; }

SInt32 HeaderLong(SInt32 offset) { return SInt32(ReadBE32(gDataFile.header + offset)); }
void SetHeaderLong(SInt32 offset, SInt32 v) { WriteBE32(gDataFile.header + offset, UInt32(v)); }

DataSegmentDescriptor* Segment(SInt32 n) {
  if (n < 1 || n > SInt32(gDataFile.segments.size())) return nullptr;
  return &gDataFile.segments[n - 1];
}

// The most tables a data file can hold, as the structure can.
constexpr SInt32 kMaxDataTables = 255;
// The head of a table header block carries 1 at this byte; zero-filled
// space, where a damaged address most often lands, does not.
constexpr SInt32 kTableHeadMarker = 27;
// Index header bytes read by the check of the table count: the kind (5: an
// index that stays without a field, whose table is not checked) and the
// table.
constexpr SInt32 kIndexHeaderKind = 12;
constexpr SInt32 kIndexHeaderTable = 30;
constexpr UInt8 kIndexKindStandalone = 5;
// The counts of an index header (the index layer's layout,
// docs/formats/index-pages.md): pages in its tree, its root page (-1:
// empty), the address of its page directory (-1: none yet), its key count;
// and in the 4 KB directory, the page numbers handed out so far.
constexpr SInt32 kIndexHeaderPages = 0;
constexpr SInt32 kIndexHeaderRoot = 4;
constexpr SInt32 kIndexHeaderDirectory = 8;
constexpr SInt32 kIndexHeaderKeys = 14;
constexpr SInt32 kIndexDirectorySize = 4096;
constexpr SInt32 kIndexDirectoryHandedOut = 2052;
constexpr SInt32 kMaxIndexTreePages = 512 * 512;
// A block a table names is checked this far: its start and first unit.
constexpr SInt32 kBlockCheckBytes = 64;

// The bytes a segment's file holds, with what the pending writes add.
[[nodiscard]] OSErr HeldBytes(SInt16 fork, const FSRef& file, SInt64* held) {
  if (OSErr err = FSGetForkSize(fork, held)) return err;
  if (gPending)
    *held = std::max(*held, OverlayPendingDataFileWrites(*gPending, file, 0, nullptr, 0));
  return noErr;
}

// Reads count bytes at position of a segment's file as the pending writes
// will leave it; without any, a plain read with retry. eofErr when the bytes
// reach past what the file will hold.
[[nodiscard]] OSErr ReadSegmentFile(SInt16 fork, const FSRef& file, SInt64 position, void* buffer,
                                    SInt32 count) {
  if (!gPending) return ReadFileAtRetry(fork, position, buffer, count);
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(fork, &size)) return err;
  UInt8* bytes = static_cast<UInt8*>(buffer);
  const SInt32 onDisk = SInt32(std::clamp<SInt64>(size - position, 0, count));
  if (onDisk > 0)
    if (OSErr err = ReadFileAtRetry(fork, position, bytes, onDisk)) return err;
  std::memset(bytes + onDisk, 0, std::size_t(count - onDisk));
  const SInt64 written = OverlayPendingDataFileWrites(*gPending, file, position, bytes, count);
  return position + count > std::max(size, written) ? OSErr(eofErr) : OSErr(noErr);
}

// Refuses the file being attached as damaged, saying what is wrong.
OSErr Damaged(std::string what) {
  gDamage = std::move(what);
  return kErrDamagedDataFile;
}

std::string Number(SInt64 value) { return std::to_string(value); }

// The file behind a symbolic link at the end of the path; the path itself
// when it is no link or the link cannot be followed.
FSRef Behind(const FSRef& file) {
  FSRef itself;
  return FSItemBehindLink(file, &itself) == noErr ? itself : file;
}

// A segment takes its file, resolved once for its companions (DataFileItself).
void TakeSegmentFile(DataSegmentDescriptor& d, const FSRef& file) {
  d.file = file;
  d.itself = Behind(file);
}

// The checks on a block the header or a table names, before anything reads
// or writes through it: a segment the file has, an offset on that segment's
// block boundary and past segment 1's header, and `size` bytes inside the
// segment's used space. Empty when sound, else what is wrong.
std::string BlockProblem(SInt32 address, SInt64 size) {
  if (address < 0) return "is not an address (" + Number(address) + ")";
  const SInt32 n = SegmentOfAddress(address);
  const DataSegmentDescriptor* d = Segment(n);
  const SInt64 offset = OffsetOfAddress(address);
  if (d == nullptr)
    return "names segment " + Number(n) + " of a file of " + Number(gDataFile.segments.size());
  if (d->blockSize > 0 && offset % d->blockSize != 0)
    return "(" + Number(offset) + ") is not on a block boundary";
  if (n == 1 && offset < kDataFileHeaderSize)
    return "(" + Number(offset) + ") points into the header";
  // The stored used end may lag behind the block that holds the segment
  // table itself, so the bytes the file holds are the bound.
  SInt64 held = 0;
  if (d->openFile == 0 || HeldBytes(d->openFile, d->file, &held) != noErr) held = d->logicalEnd;
  if (offset + size > held)
    return "(" + Number(offset) + ", " + Number(size) + " bytes) reaches past the end of " +
           (n == 1 ? std::string("the file") : "segment " + Number(n)) + " (" + Number(held) +
           " bytes)";
  return {};
}

// A segment file must hold the blocks its table entry says are in use.
OSErr CheckSegmentLength(const DataSegmentDescriptor& d, SInt32 n) {
  SInt64 size = 0;
  if (OSErr err = HeldBytes(d.openFile, d.file, &size)) return err;
  if (d.logicalEnd < kDataFileHeaderSize)
    return Damaged("the segment table gives " +
                   (n == 1 ? std::string("the file") : "segment " + Number(n)) + " a used end of " +
                   Number(d.logicalEnd));
  // The last block may end early: a record's block is written only as far
  // as the record, and after a power cut the file's growth beyond it may be
  // gone. A whole block missing is a file cut short.
  if (size <= SInt64(d.logicalEnd) - std::max<SInt32>(d.blockSize, 64))
    return Damaged(
        (n == 1 ? std::string("the file") : "segment " + Number(n) + " (" + d.path + ")") +
        " holds " + Number(size) + " bytes but its segment table says " + Number(d.logicalEnd) +
        " are in use: it was cut short");
  return noErr;
}

// A segment file must hold every block its allocation bitmaps mark in use,
// the last one whole: the space is reserved on the volume when a block is
// taken, and closing cuts the file no shorter than the last block. (A file
// whose journal owes it commits is held to its stored end alone: a power cut
// takes back the growth of the blocks taken since the last checkpoint, and
// the replay brings their bytes.)
OSErr CheckAllocatedBlocksHeld(const DataSegmentDescriptor& d, SInt32 n, SInt64 allocatedEnd) {
  if (gPending) return noErr;
  SInt64 size = 0;
  if (OSErr err = HeldBytes(d.openFile, d.file, &size)) return err;
  if (size >= allocatedEnd) return noErr;
  return Damaged((n == 1 ? std::string("the file") : "segment " + Number(n) + " (" + d.path + ")") +
                 " ends at offset " + Number(size) +
                 " but its allocation bitmaps mark the blocks up to offset " +
                 Number(allocatedEnd) + " in use: it was cut short");
}

void CloseAll() {
  // What lives beside the segments (the journal) closes with them.
  // (Also when the file is no longer marked open: whatever was kept for it
  // must not reach the next one.)
  if (gHooks.closed) gHooks.closed();
  for (DataSegmentDescriptor& d : gDataFile.segments)
    if (d.openFile) {
      // Room the allocator set aside beyond the logical end goes back, so a
      // closed file ends where its data does.
      if (!d.readOnly && d.fileEnd > d.logicalEnd && d.logicalEnd > 0)
        IgnoreError(FSSetForkSize(d.openFile, fsFromStart, d.logicalEnd),
                    "closing: the file keeps its extra room, which costs space only");
      IgnoreError(CloseFileRef(d.openFile), "closing: nothing is left to do about a failed close");
      d.openFile = 0;
    }
  gDataFile = DataFileState{};
  ResetTableDescriptors();
  ClearDataInUseBitmaps();
  EngineProcess().dataSegmentFile = 0;
  EngineProcess().dataSegmentNumber = 0;
}

// A stored segment path in colon form; a path written with backslashes reads
// with ':' in their place.
std::string StoredPath(const UInt8* entry) {
  std::string path(reinterpret_cast<const char*>(entry + 41), entry[40]);
  if (!path.empty() && path[0] == '\\') std::replace(path.begin(), path.end(), '\\', ':');
  return path;
}

// Resolves a stored path: a full path stays, a relative one (":x" or a bare
// name) is taken in the data file's folder.
[[nodiscard]] OSErr ResolveSegmentPath(const std::string& path, const FSRef& dataFile, FSRef* out) {
  bool relative = path.find(':') == std::string::npos || path[0] == ':';
  if (!relative) return FSMakeRefFromColonPath(path, out);
  FSRef folder;
  if (OSErr err = FSGetParentRef(dataFile, &folder)) return err;
  std::string rest = path[0] == ':' ? path.substr(1) : path;
  FSRef at = folder;
  size_t start = 0;
  while (true) {
    size_t colon = rest.find(':', start);
    std::string part = rest.substr(start, colon - start);
    if (OSErr err = FSMakeChildRef(at, part, &at)) return err;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  *out = at;
  return noErr;
}

[[nodiscard]] OSErr OpenSegmentFile(const FSRef& ref, bool readOnly, SInt16* file,
                                    bool* openedReadOnly) {
  *openedReadOnly = readOnly;
  OSErr err = FSOpenFork(ref, readOnly ? fsRdPerm : fsRdWrPerm, file);
  if (!readOnly && (err == permErr || err == wrPermErr || err == wPrErr || err == vLckdErr)) {
    *openedReadOnly = true;
    err = FSOpenFork(ref, fsRdPerm, file);
  }
  return err;
}

[[nodiscard]] OSErr ReadSegmentTable(SInt32 count) {
  SInt32 address = HeaderLong(kHdrSegmentTable);
  if (SegmentOfAddress(address) != 1 || address < 0)
    return Damaged("the segment table address at offset " + Number(kHdrSegmentTable) +
                   " of its header (" + Number(address) + ") does not name a place in the file");
  SInt64 size = 0;
  if (OSErr err = HeldBytes(gDataFile.segments[0].openFile, gDataFile.segments[0].file, &size))
    return err;
  const SInt64 offset = OffsetOfAddress(address);
  if (offset < kDataFileHeaderSize || offset + SInt64(count) * kSegmentEntrySize > size)
    return Damaged("the segment table address at offset " + Number(kHdrSegmentTable) +
                   " of its header (" + Number(offset) + ", " + Number(count) +
                   " segments) lies outside the file's " + Number(size) + " bytes");
  std::vector<UInt8> table(size_t(count) * kSegmentEntrySize);
  if (OSErr err = ReadDataAt(address, table.data(), SInt32(table.size()))) return err;
  for (SInt32 i = 0; i < count; ++i) {
    UInt8* e = table.data() + i * kSegmentEntrySize;
    if (!gDataFile.nativeOrder)
      if (OSErr err = SwapByTemplate(kSegmentEntryTemplate, e, 1, nullptr, kSegmentEntrySize))
        return err;
    DataSegmentDescriptor& d = gDataFile.segments[i];
    d.logicalEnd = SInt64(ReadBE32(e + 0));
    d.path = StoredPath(e);
    d.blockSize = SInt32(ReadBE32(e + 300));
    d.blockShift = SInt16(ReadBE16(e + 304));
    d.maximumSize = SInt32(ReadBE32(e + 322));
    if (i == 0) gDataFile.generation = ReadBE32(e + kSegGeneration);
  }
  return noErr;
}

[[nodiscard]] OSErr OpenOtherSegments(bool readOnly) {
  for (SInt32 n = 2; n <= SInt32(gDataFile.segments.size()); ++n) {
    DataSegmentDescriptor& d = gDataFile.segments[n - 1];
    if (d.blockShift != 7 || d.blockSize != 128) return kErrBadSegment;
    FSRef stored;
    if (OSErr err = ResolveSegmentPath(d.path, gDataFile.segments[0].file, &stored)) return err;
    TakeSegmentFile(d, stored);
    bool ro = false;
    OSErr openErr = OpenSegmentFile(d.file, readOnly, &d.openFile, &ro);
    FSRef elsewhere;
    if ((openErr == fnfErr || openErr == dirNFErr) && gFindMovedSegments &&
        FSGetParentRef(gDataFile.segments[0].file, &elsewhere) == noErr &&
        FSMakeChildRef(elsewhere, FSRefGetName(d.file), &elsewhere) == noErr &&
        OpenSegmentFile(elsewhere, readOnly, &d.openFile, &ro) == noErr) {
      openErr = noErr;  // moved beside the data file: its new path is kept
      TakeSegmentFile(d, elsewhere);
      d.path = FSRefGetColonPath(elsewhere);
      MarkSegmentTableChanged();
    }
    if (openErr != noErr && gHooks.locateSegment && gHooks.locateSegment(n, &elsewhere) &&
        OpenSegmentFile(elsewhere, readOnly, &d.openFile, &ro) == noErr) {
      openErr = noErr;
      TakeSegmentFile(d, elsewhere);
      d.path = FSRefGetColonPath(elsewhere);
      MarkSegmentTableChanged();
    }
    if (openErr != noErr) return openErr;
    UInt8 number[2] = {};
    const bool read = ReadSegmentFile(d.openFile, d.file, 0, number, 2) == noErr;
    if (!gDataFile.nativeOrder) Swap16InPlace(number);
    if (!read || SInt16(ReadBE16(number)) != n) return kErrBadSegment;
    if (OSErr err = CheckSegmentLength(d, n)) return err;
    d.readOnly = ro;
    d.usable = true;
    SetFileGrowsOnSeek(d.openFile, true);
  }
  return noErr;
}

// The counts of an index header checked against each other and against
// its page directory (one read): a count the tree does not have would be
// followed to pages that are not the index's. Empty when sound.
std::string IndexCountsProblem(const UInt8* h) {
  const SInt32 pages = SInt32(ReadBE32(h + kIndexHeaderPages));
  const SInt32 root = SInt32(ReadBE32(h + kIndexHeaderRoot));
  const SInt32 directory = SInt32(ReadBE32(h + kIndexHeaderDirectory));
  const SInt32 keys = SInt32(ReadBE32(h + kIndexHeaderKeys));
  if (pages < 0 || pages > kMaxIndexTreePages)
    return "counts " + Number(pages) + " pages in use (at most " + Number(kMaxIndexTreePages) + ")";
  if (root < -1 || root >= kMaxIndexTreePages || (pages == 0 && root != -1))
    return "has its root at page " + Number(root) + " with " + Number(pages) + " pages in use";
  if (keys < 0) return "counts " + Number(keys) + " keys";
  if (directory == kNoDataAddress) {
    if (pages != 0) return "counts " + Number(pages) + " pages in use but has no page directory";
    return {};
  }
  if (std::string problem = BlockProblem(directory, kIndexDirectorySize); !problem.empty())
    return "has its page directory " + problem;
  // A data address keeps its segment in its low bits: it moves by whole
  // blocks only, so the word is read with the 64 bytes it sits in.
  constexpr SInt32 kAligned = kIndexDirectoryHandedOut & ~63;
  UInt8 words[kIndexDirectoryHandedOut - kAligned + 4];
  if (ReadDataAt(directory + kAligned, words, SInt32(sizeof words)) != noErr)
    return "has a page directory that cannot be read";
  // Index pages are read as stored, whatever the file's order.
  const SInt32 handedOut = SInt32(ReadBE32(words + (kIndexDirectoryHandedOut - kAligned)));
  if (handedOut < 0 || pages > handedOut || root >= handedOut)
    return "counts " + Number(pages) + " pages in use and its root at page " + Number(root) +
           " but its page directory has handed out " + Number(handedOut) + " pages";
  return {};
}

// The table header block and the index headers, each address checked
// before it is followed: a damaged header must be refused here, never read
// as a file of no tables that the opening would then "complete".
[[nodiscard]] OSErr ReadTableHeaders() {
  SInt32 address = HeaderLong(kHdrTableHeaders);
  const std::string where =
      "the table header address at offset " + Number(kHdrTableHeaders) + " of its header ";
  if (std::string problem = BlockProblem(address, kTableHeaderHeadSize); !problem.empty())
    return Damaged(where + problem);
  std::vector<UInt8>& block = gDataFile.tableHeaders;
  block.assign(kTableHeaderHeadSize, 0);
  if (OSErr err = ReadDataLayout(address, block.data(), kTableHeaderHeadSize, kTableHeadTemplate))
    return err;
  const SInt16 tables = SInt16(ReadBE16(block.data()));
  const SInt64 offset = OffsetOfAddress(address);
  if (block[kTableHeadMarker] != 1)
    return Damaged(where + "(" + Number(offset) + ") names no table header block");
  if (tables < 0 || tables > kMaxDataTables)
    return Damaged("the table header block at " + Number(offset) + " counts " + Number(tables) +
                   " tables");
  SInt32 size = kTableHeaderHeadSize + tables * kTableHeaderEntrySize;
  if (std::string problem = BlockProblem(address, size); !problem.empty())
    return Damaged("the table header block of " + Number(tables) + " tables " + problem);
  block.assign(size_t(size), 0);
  if (OSErr err = ReadDataLayout(address, block.data(), size, kTableHeadersTemplate)) return err;
  for (SInt32 t = 1; t <= tables; ++t) {
    const UInt8* entry = block.data() + kTableHeaderHeadSize + (t - 1) * kTableHeaderEntrySize;
    // The record layer sizes its tables by the count of record slots: one
    // out of range would be taken for billions of records.
    const SInt32 slots = SInt32(ReadBE32(entry + kTblRecordSlots));
    if (slots < 0 || slots > kMaxRecordNumbers)
      return Damaged("table " + Number(t) + " of the table header block at " + Number(offset) +
                     " counts " + Number(slots) + " record slots");
    const SInt32 rat = SInt32(ReadBE32(entry + kTblAddressIndexBlock));
    if (rat == 0 || rat == kNoDataAddress) continue;  // none made yet
    if (std::string problem = BlockProblem(rat, kBlockCheckBytes); !problem.empty())
      return Damaged("the record address block of table " + Number(t) + " " + problem);
  }

  SInt32 indexAddress = SInt32(ReadBE32(block.data() + 2));
  SInt16 indexCount = SInt16(ReadBE16(block.data() + 6));
  gDataFile.indexHeaders.clear();
  if (indexAddress == -1 || indexCount <= 0) return noErr;
  if (std::string problem = BlockProblem(indexAddress, SInt64(indexCount) * kIndexHeaderSize);
      !problem.empty())
    return Damaged("the index header table of " + Number(indexCount) + " indexes " + problem);
  gDataFile.indexHeaders.assign(size_t(indexCount) * kIndexHeaderSize, 0);
  if (OSErr err = ReadDataAt(indexAddress, gDataFile.indexHeaders.data(),
                             SInt32(gDataFile.indexHeaders.size())))
    return err;
  for (SInt32 i = 0; i < indexCount; ++i) {
    UInt8* h = gDataFile.indexHeaders.data() + i * kIndexHeaderSize;
    if (!gDataFile.nativeOrder)
      if (OSErr err = SwapByTemplate(kIndexHeaderTemplate, h, 1, nullptr, kIndexHeaderSize))
        return err;
    // An index of a table the file does not have says the table count is
    // damaged: read as it is, the opening would add the "missing" tables
    // over the records of the real ones.
    const SInt16 table = SInt16(ReadBE16(h + kIndexHeaderTable));
    if (h[kIndexHeaderKind] != kIndexKindStandalone && table > tables)
      return Damaged("index " + Number(i + 1) + " belongs to table " + Number(table) +
                     " but the table header block at " + Number(offset) + " counts " +
                     Number(tables) + " tables");
    if (table != 0)
      if (std::string problem = IndexCountsProblem(h); !problem.empty())
        return Damaged("index " + Number(i + 1) + " of table " + Number(table) + " " + problem);
    // Run-time fields start fresh at every opening.
    if (h[27] < 32) h[27] = 32;
    h[26] &= 0x3F;
    WriteBE32(h + 18, 0);
    WriteBE32(h + 22, 0);
    h[13] = 0;
  }
  return noErr;
}

// Creates (replacing) and sizes one segment file; number 0 for segment 1.
[[nodiscard]] OSErr CreateSegmentFile(const FSRef& ref, SInt16 number, SInt16* file) {
  OSErr err = FSDeleteObject(ref);
  if (err != noErr && err != fnfErr) return err;
  if ((err = FSCreateFile(ref, 'Q706', number > 1 ? 'dax5' : 'dat5')) != noErr) return err;
  if ((err = FSOpenFork(ref, fsRdWrPerm, file)) != noErr) return err;
  std::vector<UInt8> zeros(kNewSegmentBytes, 0);
  if (number > 1) WriteBE16(zeros.data(), UInt16(number));
  if ((err = WriteFileAtRetry(*file, 0, zeros.data(), SInt32(zeros.size()))) != noErr) return err;
  // The segment's bytes and name must survive a power cut before the segment
  // table that lists it does: a listed segment that is gone or not yet
  // numbered refuses the whole data file.
  if ((err = FSFlushFork(*file)) != noErr) return err;
  return FSSyncParentFolder(ref);
}

}  // namespace

void SetFindMovedSegmentsByName(bool on) { gFindMovedSegments = on; }

OSErr ResolveDataSegmentPath(const std::string& storedPath, const FSRef& dataFile, FSRef* out) {
  return ResolveSegmentPath(storedPath, dataFile, out);
}
DataFileHooks& DataFileIOHooks() { return gHooks; }

OSErr ReadDataAt(SInt32 address, void* buffer, SInt32 count) {
  return ReadDataWithin(address, 0, buffer, count);
}

OSErr ReadDataWithin(SInt32 address, SInt32 offset, void* buffer, SInt32 count) {
  DataSegmentDescriptor* d = Segment(SegmentOfAddress(address));
  if (!d || !d->openFile || address < 0 || offset < 0) return Fail(kErrBadSegment);
  const SInt64 position = OffsetOfAddress(address) + offset;
  OSErr err = ReadSegmentFile(d->openFile, d->file, position, buffer, count);
  if (err == noErr && gHooks.patchRead)
    gHooks.patchRead(SegmentOfAddress(address), position, static_cast<UInt8*>(buffer), count);
  return err;
}

OSErr WriteDataWithin(SInt32 address, SInt32 offset, const void* data, SInt32 count) {
  if (offset < 0) return Fail(kErrBadSegment);
  if (offset == 0) return WriteDataAt(address, data, count);
  DataSegmentDescriptor* d = Segment(SegmentOfAddress(address));
  if (!d || !d->openFile || address < 0) return Fail(kErrBadSegment);
  if (d->readOnly || gWritesHeld) return Fail(wrPermErr);
  if (gHooks.interceptWrite) {
    if (offset % 64) return Fail(paramErr);
    return Fail(gHooks.interceptWrite(SInt32(UInt32(address) + UInt32(offset)), data, count));
  }
  if (gHooks.directWrite)
    if (OSErr err = gHooks.directWrite(address, offset, data, count)) return Fail(err);
  OSErr err = WriteFileAtRetry(d->openFile, OffsetOfAddress(address) + offset, data, count);
  if (err != noErr) d->errorMark = true;
  return err;
}

OSErr WriteDataAt(SInt32 address, const void* data, SInt32 count) {
  DataSegmentDescriptor* d = Segment(SegmentOfAddress(address));
  if (!d || !d->openFile || address < 0) return Fail(kErrBadSegment);
  if (d->readOnly || gWritesHeld) return Fail(wrPermErr);
  if (gHooks.interceptWrite) return Fail(gHooks.interceptWrite(address, data, count));
  if (gHooks.directWrite)
    if (OSErr err = gHooks.directWrite(address, 0, data, count)) return Fail(err);
  OSErr err = WriteFileAtRetry(d->openFile, OffsetOfAddress(address), data, count);
  if (err != noErr) d->errorMark = true;
  return err;
}

OSErr ReadDataLayout(SInt32 address, void* buffer, SInt32 count, SInt16 templateNumber) {
  if (OSErr err = ReadDataAt(address, buffer, count)) return err;
  if (gDataFile.nativeOrder) return noErr;
  return Fail(SwapByTemplate(templateNumber, buffer, 1, nullptr, count));
}

OSErr WriteDataLayout(SInt32 address, const void* data, SInt32 count, SInt16 templateNumber) {
  if (gDataFile.nativeOrder) return WriteDataAt(address, data, count);
  std::vector<UInt8> copy(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + count);
  if (OSErr err = SwapToFileOrder(templateNumber, copy.data(), 1, nullptr, count)) return Fail(err);
  return WriteDataAt(address, copy.data(), count);
}

OSErr FormatNewDataFile(const std::vector<NewSegmentSpec>& specs, SInt16 sortOrder,
                        SInt32 identifier) {
  // What the open file changed is written first; the file goes either way.
  if (gDataFile.open) IgnoreError(CloseDataSegments(), "the file being replaced goes anyway");
  CloseAll();
  if (specs.empty() || SInt32(specs.size()) > kMaxSegments) return Fail(paramErr);
  gDataFile.open = true;
  gDataFile.nativeOrder = true;
  gDataFile.segments.resize(specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    DataSegmentDescriptor& d = gDataFile.segments[i];
    TakeSegmentFile(d, specs[i].file);
    d.path = FSRefGetColonPath(specs[i].file);
    d.maximumSize = specs[i].maximumSize;
    d.blockSize = 128;
    d.blockShift = 7;
    if (OSErr err = CreateSegmentFile(d.file, SInt16(i + 1), &d.openFile)) {
      CloseAll();
      return Fail(err);
    }
    SetFileGrowsOnSeek(d.openFile, true);
  }
  // Segment 1: page table at P0, first bitmap page at P1, segment table at
  // P2, table header block at P3, logical end P4.
  const SInt32 b = 128;
  auto rd = [](SInt32 x) { return x & ~(b - 1); };
  const SInt32 count = SInt32(specs.size());
  const SInt32 p0 = b + rd(b + 511);
  const SInt32 p1 = p0 + rd(b + 16383);
  const SInt32 p2 = p1 + rd(b + 511);
  const SInt32 p3 = p2 + rd(b + count * kSegmentEntrySize - 1);
  const SInt32 p4 = p3 + rd(b + 41);

  std::memset(gDataFile.header, 0, sizeof gDataFile.header);
  SetHeaderLong(kHdrMagic, -1);
  WriteBE16(gDataFile.header + kHdrStateValue, UInt16(-1));
  SetHeaderLong(kHdrTableHeaders, p3);
  SetHeaderLong(kHdrSegmentCount, count);
  SetHeaderLong(kHdrSegmentTable, p2);
  WriteBE16(gDataFile.header + kHdrIndexValidity, 1);
  WriteBE16(gDataFile.header + kHdrVersion, kDataFileVersion);
  SetHeaderLong(kHdrPrefsAddress, -1);

  gDataFile.tableHeaders.assign(kTableHeaderHeadSize, 0);
  UInt8* t = gDataFile.tableHeaders.data();
  WriteBE32(t + 2, UInt32(-1));
  WriteBE32(t + 8, UInt32(identifier));
  WriteBE16(t + 12, UInt16(sortOrder));
  t[27] = 1;

  DataSegmentDescriptor& first = gDataFile.segments[0];
  first.logicalEnd = p4;
  first.usable = true;
  UInt8 word[4];
  WriteBE32(word, UInt32(p1));
  UInt8 page[kBitmapPageBytes] = {};
  SetBitRun(page, 0, (p4 - 1) / b + 1);
  static const UInt8 kZero4[4] = {};
  OSErr err = WriteDataFileHeader();
  if (!err) err = WriteDataAt(p0, word, 4);
  if (!err) err = WriteDataFileTableHeaders();
  if (!err) err = WriteFileAtRetry(first.openFile, p3 + kTableHeaderHeadSize, kZero4, 4);
  if (!err) err = WriteDataAt(p1, page, kBitmapPageBytes);
  for (SInt32 n = 2; n <= count && !err; ++n) err = InitSegmentAllocation(n);
  if (!err) err = WriteSegmentTable();
  if (!err) err = WriteDataFileHeader();
  if (!err) err = FlushVolumes();
  if (err) {
    CloseAll();
    return Fail(err);
  }
  ResetTableDescriptors();
  return Fail(noErr);
}

OSErr AttachDataFile(const FSRef& file, bool readOnly, SInt16* version) {
  // What the open file changed is written first; the file goes either way.
  if (gDataFile.open) IgnoreError(CloseDataSegments(), "the file being replaced goes anyway");
  CloseAll();
  if (version) *version = -1;
  gDamage.clear();
  gDataFile.segments.resize(1);
  DataSegmentDescriptor& first = gDataFile.segments[0];
  TakeSegmentFile(first, file);
  first.path = FSRefGetColonPath(file);
  bool ro = false;
  if (OSErr err = OpenSegmentFile(file, readOnly, &first.openFile, &ro)) {
    CloseAll();
    return Fail(err);
  }
  gDataFile.open = true;
  auto fail = [](OSErr err) {
    // A refused file is left as it was: nothing is cut or written at the close.
    ForgetDataFileUnchanged();
    return Fail(err);
  };
  if (OSErr err = ReadSegmentFile(first.openFile, file, 0, gDataFile.header, kDataFileHeaderSize))
    return fail(err == eofErr ? OSErr(kErrRefusedDataFile) : err);
  SInt32 magic = HeaderLong(kHdrMagic);
  if (magic >= 0) return fail(kErrRefusedDataFile);
  gDataFile.nativeOrder = magic == -1;
  if (!gDataFile.nativeOrder)
    if (OSErr err = SwapByTemplate(kHeaderTemplate, gDataFile.header, 1, nullptr, 64))
      return fail(err);
  SInt16 v = SInt16(ReadBE16(gDataFile.header + kHdrVersion));
  if (version) *version = v;
  if (v != gAttachedVersion) return fail(kErrRefusedDataFile);
  SInt32 count = HeaderLong(kHdrSegmentCount);
  if (count < 1 || count > kMaxSegments)
    return fail(Damaged("its header (at offset " + Number(kHdrSegmentCount) + ") gives " +
                        Number(count) + " segments, where a data file has 1 to " +
                        Number(kMaxSegments)));
  gDataFile.segments.resize(size_t(count));
  DataSegmentDescriptor& one = gDataFile.segments[0];  // the vector may have moved
  if (OSErr err = ReadSegmentTable(count)) return fail(err);
  if (!((one.blockShift == 6 && one.blockSize == 64) ||
        (one.blockShift == 7 && one.blockSize == 128)))
    return fail(kErrBadFirstSegment);
  if (OSErr err = CheckSegmentLength(one, 1)) return fail(err);
  {
    const SInt32 table = HeaderLong(kHdrSegmentTable);
    const std::string problem = BlockProblem(table, SInt64(count) * kSegmentEntrySize);
    if (!problem.empty())
      return fail(Damaged("the segment table at offset " + Number(kHdrSegmentTable) +
                          " of its header " + problem));
  }
  one.readOnly = ro;
  one.usable = true;
  SetFileGrowsOnSeek(one.openFile, true);
  if (OSErr err = OpenOtherSegments(readOnly)) return fail(err);
  if (OSErr err = ReadTableHeaders()) return fail(err);
  // A commit that only moved a segment's used end leaves the stored table as
  // it was: the bitmaps say how far each segment is used. (A bitmap that
  // cannot be read keeps the stored end; the allocator refuses it later.)
  for (SInt32 n = 1; n <= count; ++n) {
    SInt64 allocated = 0;
    DataSegmentDescriptor& d = gDataFile.segments[size_t(n - 1)];
    if (ReadAllocatedEnd(n, &allocated) != noErr) continue;
    if (allocated > d.logicalEnd) d.logicalEnd = allocated;
    if (OSErr err = CheckAllocatedBlocksHeld(d, n, allocated)) return fail(err);
  }
  // Whether each segment can be written was decided by its open: a file
  // the server may not write (its mode, a read-only volume, another writer)
  // opens only for reading. No write tests it, so that an opening refused
  // after the attach has written nothing.
  ResetTableDescriptors();
  return Fail(noErr);
}

OSErr HoldRoomOfUsedBlocks() {
  for (DataSegmentDescriptor& d : gDataFile.segments) {
    if (d.openFile == 0 || d.readOnly) continue;
    SInt64 size = 0;
    if (OSErr err = FSGetForkSize(d.openFile, &size)) return Fail(err);
    if (size >= d.logicalEnd) continue;
    if (OSErr err = FSExtendFork(d.openFile, d.logicalEnd)) return Fail(err);
    if (OSErr err = FSFlushFork(d.openFile)) return Fail(err);
  }
  return Fail(noErr);
}

OSErr AttachVersion0DataFile(const FSRef& file, bool readOnly) {
  gAttachedVersion = 0;
  const OSErr err = AttachDataFile(file, readOnly);
  gAttachedVersion = kDataFileVersion;
  // Words 24 and 28 mean nothing in format 0: no preferences text is read
  // through them while the file is checked.
  if (err == noErr) {
    SetHeaderLong(kHdrPrefsLength, 0);
    SetHeaderLong(kHdrPrefsAddress, kNoDataAddress);
  }
  return err;
}

const std::string& DataFileDamage() { return gDamage; }

UInt16 DataFileRecordTag() {
  UInt16 tag = 0x7151;
  if (gDataFile.tableHeaders.size() >= size_t(kTableHeaderHeadSize))
    tag = UInt16(ReadBE32(gDataFile.tableHeaders.data() + 8));
  if (tag == 0 || tag == kAnyFileRecordTag) tag ^= 0x0101;
  return tag;
}

bool IsRecordTagValid(UInt16 tag) {
  const UInt16 own = DataFileRecordTag();
  return tag == own || tag == platform::Swap16(own) || tag == kAnyFileRecordTag;
}

SInt64 OverlayPendingDataFileWrites(const std::vector<PendingDataFileWrite>& writes,
                                    const FSRef& file, SInt64 position, UInt8* buffer,
                                    SInt32 count) {
  SInt64 end = 0;
  for (const PendingDataFileWrite& w : writes) {
    if (!(w.file == file)) continue;
    end = std::max(end, w.position + w.count);
    const SInt64 from = std::max(position, w.position);
    const SInt64 to = std::min(position + count, w.position + w.count);
    if (buffer && from < to)
      std::memcpy(buffer + (from - position), w.bytes + (from - w.position),
                  std::size_t(to - from));
  }
  return end;
}

void SetPendingDataFileWrites(const std::vector<PendingDataFileWrite>* writes) {
  gPending = writes && !writes->empty() ? writes : nullptr;
}

void HoldDataFileWrites(bool held) { gWritesHeld = held; }

void ForgetDataFileUnchanged() {
  for (DataSegmentDescriptor& d : gDataFile.segments) d.readOnly = true;
  CloseAll();
}

OSErr CloseDataSegments() {
  OSErr err = noErr;
  if (gDataFile.open && !gDataFile.segments.empty() && !gDataFile.segments[0].readOnly) {
    if (gHooks.checkpoint) err = gHooks.checkpoint();
    const OSErr written = FlushDataFileAllocation();
    if (err == noErr) err = written;
  }
  CloseAll();
  return Fail(err);
}

OSErr ProbeDataFile(const FSRef& file, SInt16* version) {
  if (version) *version = -1;
  SInt16 ref = 0;
  if (OSErr err = FSOpenFork(file, fsRdPerm, &ref)) return Fail(err);
  UInt8 h[kDataFileHeaderSize];
  SInt32 got = 0;
  OSErr err = FSReadFork(ref, fsFromStart, 0, kDataFileHeaderSize, h, &got);
  IgnoreError(FSCloseFork(ref), "read-only probe: the read's result decides");
  if (err != noErr) return Fail(kErrRefusedDataFile);
  if (SInt32(ReadBE32(h)) >= 0) return Fail(kErrRefusedDataFile);
  if (SInt32(ReadBE32(h)) != -1)
    IgnoreError(SwapByTemplate(kHeaderTemplate, h, 1, nullptr, 64),
                "an unreadable header fails the version check below");
  if (version) *version = SInt16(ReadBE16(h + kHdrVersion));
  return Fail(ReadBE16(h + kHdrVersion) == kDataFileVersion ? OSErr(noErr)
                                                            : OSErr(kErrRefusedDataFile));
}

OSErr SelectDataSegment(SInt32 value) {
  SInt32 n = (value & 63) + 1;
  DataSegmentDescriptor* d = Segment(n);
  if (!d || !d->openFile) return eofErr;
  EngineProcess().dataSegmentFile = d->openFile;
  EngineProcess().dataSegmentNumber = n;
  return noErr;
}

OSErr SetDataFileState(UInt8 state, SInt16 value) {
  if (!gDataFile.open) return Fail(paramErr);
  gDataFile.header[kHdrState] = state;
  gDataFile.header[kHdrState + 1] = 0;
  WriteBE16(gDataFile.header + kHdrStateValue, UInt16(value));
  UInt8 word[4];
  std::memcpy(word, gDataFile.header + kHdrState, 4);
  if (!gDataFile.nativeOrder) Swap16InPlace(word + 2);
  DataSegmentDescriptor& first = gDataFile.segments[0];
  if (first.readOnly || gWritesHeld) return Fail(wrPermErr);
  if (OSErr err = WriteFileAtRetry(first.openFile, kHdrState, word, 4)) {
    first.errorMark = true;
    return err;
  }
  return Fail(FlushVolumes());
}

UInt32 NextDataFileGeneration(UInt32 g) { return g + 1 == 0 ? 1 : g + 1; }

OSErr WriteDataFileGeneration(UInt32 generation) {
  if (!gDataFile.open || gDataFile.segments.empty()) return Fail(paramErr);
  DataSegmentDescriptor& first = gDataFile.segments[0];
  if (first.readOnly || gWritesHeld) return Fail(wrPermErr);
  const SInt32 address = HeaderLong(kHdrSegmentTable);
  if (address < 0 || SegmentOfAddress(address) != 1) return Fail(kErrBadSegment);
  UInt8 bytes[4];
  WriteBE32(bytes, generation);
  if (OSErr err =
          WriteFileAtRetry(first.openFile, OffsetOfAddress(address) + kSegGeneration, bytes, 4)) {
    first.errorMark = true;
    return err;
  }
  gDataFile.generation = generation;
  return Fail(noErr);
}

void PatchDataFileGeneration(SInt32 segment, SInt64 position, UInt8* bytes, SInt32 count) {
  const SInt32 address = HeaderLong(kHdrSegmentTable);
  if (segment != 1 || address < 0 || SegmentOfAddress(address) != 1) return;
  UInt8 field[4];
  WriteBE32(field, gDataFile.generation);
  const SInt64 at = OffsetOfAddress(address) + kSegGeneration;
  for (SInt64 k = std::max(at, position); k < std::min(at + 4, position + count); ++k)
    bytes[k - position] = field[k - at];
}

SInt32 GetSegmentTableSize() { return SInt32(gDataFile.segments.size()) * kSegmentEntrySize; }

OSErr WriteSegmentTable() {
  const SInt32 size = GetSegmentTableSize();
  std::vector<UInt8> table(size_t(size), 0);
  for (size_t i = 0; i < gDataFile.segments.size(); ++i) {
    const DataSegmentDescriptor& d = gDataFile.segments[i];
    UInt8* e = table.data() + i * kSegmentEntrySize;
    WriteBE32(e + 0, UInt32(d.logicalEnd));
    size_t len = std::min<size_t>(d.path.size(), 255);
    e[40] = UInt8(len);
    std::memcpy(e + 41, d.path.data(), len);
    WriteBE32(e + 300, UInt32(d.blockSize));
    WriteBE16(e + 304, UInt16(d.blockShift));
    WriteBE32(e + 322, UInt32(d.maximumSize));
    if (i == 0) WriteBE32(e + kSegGeneration, gDataFile.generation);
  }
  SInt32 address = HeaderLong(kHdrSegmentTable);
  bool moved = address == -1;
  if (moved) {
    address = AllocateSegmentTableSpace(size);
    if (address == kNoDataAddress) return Fail(dskFulErr);
  }
  if (!gDataFile.nativeOrder)
    for (size_t i = 0; i < gDataFile.segments.size(); ++i)
      if (OSErr err = SwapToFileOrder(kSegmentEntryTemplate, table.data() + i * kSegmentEntrySize,
                                      1, nullptr, kSegmentEntrySize))
        return Fail(err);
  if (OSErr err = WriteDataAt(address, table.data(), size)) return err;
  if (moved) {
    SetHeaderLong(kHdrSegmentTable, address);
    SetHeaderLong(kHdrSegmentCount, SInt32(gDataFile.segments.size()));
    if (OSErr err = WriteDataFileHeader()) return err;
    if (OSErr err = FlushVolumes()) return Fail(err);
    if (gDataFile.oldSegmentTableAddress != -1) {
      IgnoreError(
          FreeDataFileSpace(gDataFile.oldSegmentTableAddress, gDataFile.oldSegmentTableSize),
          "the new table is written; a failed free only leaves the old one's space unused");
      gDataFile.oldSegmentTableAddress = -1;
    }
  }
  gDataFile.segmentTableChanged = false;
  gDataFile.segmentListChanged = false;
  return Fail(noErr);
}

void PrepareSegmentTableMove() {
  if (HeaderLong(kHdrSegmentTable) == -1) return;
  gDataFile.oldSegmentTableAddress = HeaderLong(kHdrSegmentTable);
  gDataFile.oldSegmentTableSize = GetSegmentTableSize();
  SetHeaderLong(kHdrSegmentTable, -1);
}

OSErr AddDataSegmentFile(const FSRef& file, SInt32 maximumSize) {
  if (!gDataFile.open) return Fail(paramErr);
  if (SInt32(gDataFile.segments.size()) >= kMaxSegments) return Fail(dskFulErr);
  for (const DataSegmentDescriptor& d : gDataFile.segments)
    if (d.file == file) return Fail(dupFNErr);  // the open data file itself
  SInt16 number = SInt16(gDataFile.segments.size() + 1);
  DataSegmentDescriptor d;
  TakeSegmentFile(d, file);
  d.path = FSRefGetColonPath(file);
  d.maximumSize = maximumSize;
  if (OSErr err = CreateSegmentFile(file, number, &d.openFile)) {
    if (d.openFile)
      IgnoreError(CloseFileRef(d.openFile), "cleaning up after a failure the caller hears");
    return Fail(err);
  }
  if (!gDataFile.nativeOrder) {
    OSErr err = SetFPos(d.openFile, fsFromStart, 0);
    if (err == noErr) err = WriteSegmentNumber(number, d.openFile, false);
    if (err == noErr) err = FSFlushFork(d.openFile);
    if (err != noErr) {
      IgnoreError(CloseFileRef(d.openFile), "cleaning up after a failure the caller hears");
      return err;
    }
  }
  SetFileGrowsOnSeek(d.openFile, true);
  PrepareSegmentTableMove();
  gDataFile.segments.push_back(std::move(d));
  OSErr err = InitSegmentAllocation(number);
  if (err == noErr) err = WriteSegmentTable();
  if (err != noErr) {
    IgnoreError(CloseFileRef(gDataFile.segments.back().openFile),
                "cleaning up after a failure the caller hears");
    // Nothing names the file: left behind, it would only push the next
    // segment's proposed name along.
    IgnoreError(FSDeleteObject(file), "cleaning up after a failure the caller hears");
    gDataFile.segments.pop_back();
    SetHeaderLong(kHdrSegmentTable, gDataFile.oldSegmentTableAddress);
    gDataFile.oldSegmentTableAddress = -1;
    return Fail(err);
  }
  return Fail(noErr);
}

OSErr AddPendingDataSegmentFile(const FSRef& file, SInt32 maximumSize) {
  if (!gDataFile.open) return Fail(paramErr);
  if (SInt32(gDataFile.segments.size()) >= kMaxSegments) return Fail(dskFulErr);
  for (const DataSegmentDescriptor& d : gDataFile.segments)
    if (d.file == file) return Fail(dupFNErr);
  SInt16 number = SInt16(gDataFile.segments.size() + 1);
  DataSegmentDescriptor d;
  TakeSegmentFile(d, file);
  d.path = FSRefGetColonPath(file);
  d.maximumSize = maximumSize;
  d.logicalEnd = 0x4200;
  OSErr err = CreateSegmentFile(file, number, &d.openFile);
  if (err == noErr && !gDataFile.nativeOrder) {
    err = SetFPos(d.openFile, fsFromStart, 0);
    if (err == noErr) err = WriteSegmentNumber(number, d.openFile, false);
    if (err == noErr) err = FSFlushFork(d.openFile);
  }
  if (err != noErr) {
    if (d.openFile)
      IgnoreError(CloseFileRef(d.openFile), "cleaning up after a failure the caller hears");
    return Fail(err);
  }
  SetFileGrowsOnSeek(d.openFile, true);
  gDataFile.segments.push_back(std::move(d));
  return Fail(noErr);
}

OSErr RemoveDataSegment(bool deleteFile, SInt32 n) {
  if (n < 2 || n > SInt32(gDataFile.segments.size()) || gDataFile.segments[size_t(n - 1)].usable)
    return Fail(paramErr);
  DataSegmentDescriptor& gone = gDataFile.segments[size_t(n - 1)];
  OSErr err = noErr;
  if (gone.openFile)
    IgnoreError(CloseFileRef(gone.openFile), "the segment is dropped whatever its close says");
  if (deleteFile) {
    OSErr del = FSDeleteObject(gone.file);
    if (del != noErr && del != fnfErr) err = del;
  }
  gDataFile.segments.erase(gDataFile.segments.begin() + (n - 1));
  // Every later segment moves down one place and its file must say so, or
  // the next opening refuses it as the wrong segment.
  for (SInt32 i = n; i <= SInt32(gDataFile.segments.size()); ++i) {
    DataSegmentDescriptor& d = gDataFile.segments[size_t(i - 1)];
    if (!d.openFile) continue;
    OSErr w = SetFPos(d.openFile, fsFromStart, 0);
    if (w == noErr) w = WriteSegmentNumber(SInt16(i), d.openFile, gDataFile.nativeOrder);
    if (err == noErr) err = w;
  }
  return Fail(err);
}

OSErr InitNewSegments(SInt32 first, bool deleteFiles, bool abandon) {
  SInt32 count = SInt32(gDataFile.segments.size());
  if (first < 1 || first > count) return Fail(paramErr);
  if (first == count) return Fail(noErr);
  auto drop = [](SInt32 from, bool remove) {
    while (SInt32(gDataFile.segments.size()) >= from) {
      DataSegmentDescriptor& d = gDataFile.segments.back();
      if (d.openFile)
        IgnoreError(CloseFileRef(d.openFile),
                    "abandoning segments: nothing is left to do about a failed close");
      if (remove)
        IgnoreError(FSDeleteObject(d.file),
                    "abandoning segments: a file that stays only takes disk space");
      gDataFile.segments.pop_back();
    }
  };
  if (abandon) {
    drop(first + 1, deleteFiles);
    return Fail(noErr);
  }
  // The stored table still lists the first segments only: it moves to a
  // block of the new size, and its old block of that smaller size is freed.
  SInt32 oldAddress = HeaderLong(kHdrSegmentTable);
  OSErr err = noErr;
  for (SInt32 n = first + 1; n <= count; ++n)
    if ((err = InitSegmentAllocation(n)) != noErr) {
      drop(n, false);  // segments that did not become usable stay out of the table
      break;
    }
  if (SInt32(gDataFile.segments.size()) == first) return Fail(err);
  if (oldAddress != -1) {
    gDataFile.oldSegmentTableAddress = oldAddress;
    gDataFile.oldSegmentTableSize = first * kSegmentEntrySize;
    SetHeaderLong(kHdrSegmentTable, -1);
  }
  OSErr written = WriteSegmentTable();
  return Fail(err != noErr ? err : written);
}

OSErr WriteSegmentNumber(SInt16 number, SInt16 file, bool nativeOrder) {
  UInt8 word[2];
  WriteBE16(word, UInt16(number));
  if (!nativeOrder) Swap16InPlace(word);
  return WriteFileRetry(word, 2, file);
}

OSErr WriteDataFileHeader() {
  return WriteDataLayout(MakeDataAddress(1, 0), gDataFile.header, kDataFileHeaderSize,
                         kHeaderTemplate);
}

OSErr WriteDataFileTableHeaders() {
  IgnoreError(SelectDataSegment(0),
              "the write below addresses its segment itself and fails on its own");
  OSErr err = WriteDataLayout(HeaderLong(kHdrTableHeaders), gDataFile.tableHeaders.data(),
                              SInt32(gDataFile.tableHeaders.size()), kTableHeadersTemplate);
  if (err == noErr) gDataFile.tableHeadersChanged[0] = gDataFile.tableHeadersChanged[1] = 0;
  return err;
}

void MarkDataTableHeaderDirty(SInt16 table) {
  SInt32 tables = gDataFile.tableHeaders.size() >= 2 ? ReadBE16(gDataFile.tableHeaders.data()) : 0;
  if (table < 1 || table > tables) return;
  gDataFile.tableHeaders[kTableHeaderHeadSize + (table - 1) * kTableHeaderEntrySize + kTblChanged] =
      1;
  gDataFile.tableHeadersChanged[0] = gDataFile.tableHeadersChanged[1] = 1;
}

SInt32 GetDeletedRecordChainHead(SInt16 table) {
  SInt32 tables = gDataFile.tableHeaders.size() >= 2 ? ReadBE16(gDataFile.tableHeaders.data()) : 0;
  if (table < 1 || table > tables) return kEndOfDeletedChain;
  return SInt32(ReadBE32(gDataFile.tableHeaders.data() + kTableHeaderHeadSize +
                         (table - 1) * kTableHeaderEntrySize + kTblDeletedChainHead));
}

bool IsFileForkReadOnly(const FSRef& file, bool) {
  SInt16 ref = 0;
  if (FSOpenFork(file, fsRdWrPerm, &ref) != noErr) return true;
  IgnoreError(FSCloseFork(ref), "read-write probe: the open decides");
  return false;
}

bool IsFileWriteProtected(const FSRef& file, bool) {
  SInt16 ref = 0;
  OSErr err = FSOpenFork(file, fsRdWrPerm, &ref);
  if (err == noErr) IgnoreError(FSCloseFork(ref), "read-write probe: the open decides");
  return err == permErr || err == wrPermErr || err == wPrErr || err == vLckdErr || err == fLckdErr;
}

const DataFileState& DataFile() { return gDataFile; }

FSRef DataFileItself(const FSRef& file) {
  for (const DataSegmentDescriptor& d : gDataFile.segments)
    if (d.file == file && !d.itself.posixPath.empty()) return d.itself;
  return Behind(file);
}

bool OpenDataFileFolder(FSRef* folder) {
  return gDataFile.open && !gDataFile.segments.empty() &&
         FSGetParentRef(DataFileItself(gDataFile.segments[0].file), folder) == noErr;
}

void SetDataFileHeaderBytes(SInt32 offset, const void* bytes, SInt32 count) {
  if (offset < 0 || count < 0 || offset + count > kDataFileHeaderSize) return;
  std::memcpy(gDataFile.header + offset, bytes, std::size_t(count));
}

void SetDataFileHeaderLong(SInt32 offset, SInt32 value) { SetHeaderLong(offset, value); }

void SetDataFileHeaderWord(SInt32 offset, SInt16 value) {
  WriteBE16(gDataFile.header + offset, UInt16(value));
}

void ReplaceDataFileTableHeaders(std::vector<UInt8> bytes) {
  gDataFile.tableHeaders = std::move(bytes);
}

void SetDataFileTableHeadWord(SInt32 offset, SInt16 value) {
  if (gDataFile.tableHeaders.size() < std::size_t(kTableHeaderHeadSize)) return;
  WriteBE16(gDataFile.tableHeaders.data() + offset, UInt16(value));
}

void SetDataFileTableHeadLong(SInt32 offset, SInt32 value) {
  if (gDataFile.tableHeaders.size() < std::size_t(kTableHeaderHeadSize)) return;
  WriteBE32(gDataFile.tableHeaders.data() + offset, UInt32(value));
}

void MarkDataTableHeadersChanged() {
  gDataFile.tableHeadersChanged[0] = gDataFile.tableHeadersChanged[1] = 1;
}

UInt8* DataFileTableEntryForUpdate(SInt16 table) {
  if (table < 1 || table > DataTableCount()) return nullptr;
  return gDataFile.tableHeaders.data() + kTableHeaderHeadSize + (table - 1) * kTableHeaderEntrySize;
}

void ReplaceDataFileIndexHeaders(std::vector<UInt8> bytes) {
  gDataFile.indexHeaders = std::move(bytes);
}

UInt8* DataFileIndexHeaderForUpdate(SInt32 index) {
  if (index < 1 || index > SInt32(gDataFile.indexHeaders.size() / kIndexHeaderSize)) return nullptr;
  return gDataFile.indexHeaders.data() + std::size_t(index - 1) * kIndexHeaderSize;
}

DataSegmentDescriptor* DataSegmentForUpdate(SInt32 n) { return Segment(n); }

void MarkSegmentTableChanged() {
  gDataFile.segmentTableChanged = true;
  gDataFile.segmentListChanged = true;
}

void MarkSegmentEndMoved() { gDataFile.segmentTableChanged = true; }

void ForgetSegmentEndsMoved() {
  if (!gDataFile.segmentListChanged) gDataFile.segmentTableChanged = false;
}

void AdoptDataFilePrefsObject(std::unique_ptr<VObject> prefs) {
  gDataFile.prefsXml = std::move(prefs);
}

namespace engine_data {
void ResetForTests() {
  gDataFile = DataFileState{};
  gHooks = DataFileHooks{};
  gFindMovedSegments = false;
  gPending = nullptr;
  gWritesHeld = false;
}

DataFileState& DataFileForTests() { return gDataFile; }
}  // namespace engine_data
