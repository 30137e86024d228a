// The opening reads and checks every stored layout before anything is
// written, and closing writes what the allocation changed before the file's
// state is emptied.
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

bool gFindMovedSegments = false;
// What the last AttachDataFile found wrong, in words; empty when nothing.
std::string gDamage;
// The version AttachDataFile takes: the current one, or 0 for a conversion.
SInt16 gAttachedVersion = kDataFileVersion;

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

OSErr Fail(OSErr err) { return LastFileError() = err; }

// The state the opening fills and the closing empties.
DataFileState& Opened() { return DataFileForOpening(); }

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
  if (const std::vector<PendingDataFileWrite>* pending = PendingDataFileWrites())
    *held = std::max(*held, OverlayPendingDataFileWrites(*pending, file, 0, nullptr, 0));
  return noErr;
}

// Refuses the file being attached as damaged, saying what is wrong.
OSErr Damaged(std::string what) {
  gDamage = std::move(what);
  return kErrDamagedDataFile;
}

std::string Number(SInt64 value) { return std::to_string(value); }

// A segment takes its file, resolved once for its companions (DataFileItself).
void TakeSegmentFile(DataSegmentDescriptor& d, const FSRef& file) {
  d.file = file;
  d.itself = FileBehindLink(file);
  NoteDataSegmentListChanged();
}

// The checks on a block the header or a table names, before anything reads
// or writes through it: a segment the file has, an offset on that segment's
// block boundary and past segment 1's header, and `size` bytes inside the
// segment's used space. Empty when sound, else what is wrong.
std::string BlockProblem(SInt32 address, SInt64 size) {
  if (address < 0) return "is not an address (" + Number(address) + ")";
  const SInt32 n = SegmentOfAddress(address);
  const DataSegmentDescriptor* d = DataSegmentForUpdate(n);
  const SInt64 offset = OffsetOfAddress(address);
  if (d == nullptr)
    return "names segment " + Number(n) + " of a file of " + Number(Opened().segments.size());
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
  if (PendingDataFileWrites()) return noErr;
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
  if (DataFileHooks& hooks = DataFileIOHooks(); hooks.closed) hooks.closed();
  for (DataSegmentDescriptor& d : Opened().segments)
    if (d.openFile) {
      // Room the allocator set aside beyond the logical end goes back, so a
      // closed file ends where its data does.
      if (!d.readOnly && d.fileEnd > d.logicalEnd && d.logicalEnd > 0)
        IgnoreError(FSSetForkSize(d.openFile, fsFromStart, d.logicalEnd),
                    "closing: the file keeps its extra room, which costs space only");
      IgnoreError(CloseFileRef(d.openFile), "closing: nothing is left to do about a failed close");
      d.openFile = 0;
    }
  Opened() = DataFileState{};
  ResetTableDescriptors();
  ClearDataInUseBitmaps();
  EngineProcess().dataSegmentFile = 0;
  EngineProcess().dataSegmentNumber = 0;
}

// A stored segment path in colon form; a path written with backslashes reads
// with ':' in their place.
std::string StoredPath(const UInt8* entry) {
  std::string path(reinterpret_cast<const char*>(entry + kSegPath), entry[kSegPathLength]);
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
  SInt32 address = DataFileHeaderLong(kHdrSegmentTable);
  if (SegmentOfAddress(address) != 1 || address < 0)
    return Damaged("the segment table address at offset " + Number(kHdrSegmentTable) +
                   " of its header (" + Number(address) + ") does not name a place in the file");
  SInt64 size = 0;
  if (OSErr err = HeldBytes(Opened().segments[0].openFile, Opened().segments[0].file, &size))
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
    if (!Opened().nativeOrder)
      if (OSErr err = SwapByTemplate(kSegmentEntryTemplate, e, 1, nullptr, kSegmentEntrySize))
        return err;
    DataSegmentDescriptor& d = Opened().segments[i];
    d.logicalEnd = SInt64(ReadBE32(e + kSegLogicalEnd));
    d.path = StoredPath(e);
    d.blockSize = SInt32(ReadBE32(e + kSegBlockSize));
    d.blockShift = SInt16(ReadBE16(e + kSegBlockShift));
    d.maximumSize = SInt32(ReadBE32(e + kSegMaximumSize));
    if (i == 0) Opened().generation = ReadBE32(e + kSegGeneration);
  }
  return noErr;
}

[[nodiscard]] OSErr OpenOtherSegments(bool readOnly) {
  for (SInt32 n = 2; n <= SInt32(Opened().segments.size()); ++n) {
    DataSegmentDescriptor& d = Opened().segments[n - 1];
    if (d.blockShift != 7 || d.blockSize != 128) return kErrBadSegment;
    FSRef stored;
    if (OSErr err = ResolveSegmentPath(d.path, Opened().segments[0].file, &stored)) return err;
    TakeSegmentFile(d, stored);
    bool ro = false;
    OSErr openErr = OpenSegmentFile(d.file, readOnly, &d.openFile, &ro);
    FSRef elsewhere;
    if ((openErr == fnfErr || openErr == dirNFErr) && gFindMovedSegments &&
        FSGetParentRef(Opened().segments[0].file, &elsewhere) == noErr &&
        FSMakeChildRef(elsewhere, FSRefGetName(d.file), &elsewhere) == noErr &&
        OpenSegmentFile(elsewhere, readOnly, &d.openFile, &ro) == noErr) {
      openErr = noErr;  // moved beside the data file: its new path is kept
      TakeSegmentFile(d, elsewhere);
      d.path = FSRefGetColonPath(elsewhere);
      MarkSegmentTableChanged();
    }
    if (openErr != noErr && DataFileIOHooks().locateSegment &&
        DataFileIOHooks().locateSegment(n, &elsewhere) &&
        OpenSegmentFile(elsewhere, readOnly, &d.openFile, &ro) == noErr) {
      openErr = noErr;
      TakeSegmentFile(d, elsewhere);
      d.path = FSRefGetColonPath(elsewhere);
      MarkSegmentTableChanged();
    }
    if (openErr != noErr) return openErr;
    UInt8 number[2] = {};
    const bool read = ReadDataSegmentFile(d.openFile, d.file, 0, number, 2) == noErr;
    if (!Opened().nativeOrder) Swap16InPlace(number);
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
  SInt32 address = DataFileHeaderLong(kHdrTableHeaders);
  const std::string where =
      "the table header address at offset " + Number(kHdrTableHeaders) + " of its header ";
  if (std::string problem = BlockProblem(address, kTableHeaderHeadSize); !problem.empty())
    return Damaged(where + problem);
  std::vector<UInt8>& block = Opened().tableHeaders;
  block.assign(kTableHeaderHeadSize, 0);
  if (OSErr err =
          ReadDataLayout(address, block.data(), kTableHeaderHeadSize, kDataTableHeadTemplate))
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
  if (OSErr err = ReadDataLayout(address, block.data(), size, kDataTableHeadersTemplate))
    return err;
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
  Opened().indexHeaders.clear();
  if (indexAddress == -1 || indexCount <= 0) return noErr;
  if (std::string problem = BlockProblem(indexAddress, SInt64(indexCount) * kIndexHeaderSize);
      !problem.empty())
    return Damaged("the index header table of " + Number(indexCount) + " indexes " + problem);
  Opened().indexHeaders.assign(size_t(indexCount) * kIndexHeaderSize, 0);
  if (OSErr err = ReadDataAt(indexAddress, Opened().indexHeaders.data(),
                             SInt32(Opened().indexHeaders.size())))
    return err;
  for (SInt32 i = 0; i < indexCount; ++i) {
    UInt8* h = Opened().indexHeaders.data() + i * kIndexHeaderSize;
    if (!Opened().nativeOrder)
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

OSErr FormatNewDataFile(const std::vector<NewSegmentSpec>& specs, SInt16 sortOrder,
                        SInt32 identifier) {
  // What the open file changed is written first; the file goes either way.
  if (Opened().open) IgnoreError(CloseDataSegments(), "the file being replaced goes anyway");
  CloseAll();
  if (specs.empty() || SInt32(specs.size()) > kMaxSegments) return Fail(paramErr);
  Opened().open = true;
  Opened().nativeOrder = true;
  Opened().segments.resize(specs.size());
  NoteDataSegmentListChanged();
  for (size_t i = 0; i < specs.size(); ++i) {
    DataSegmentDescriptor& d = Opened().segments[i];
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

  std::memset(Opened().header, 0, sizeof Opened().header);
  SetDataFileHeaderLong(kHdrMagic, -1);
  WriteBE16(Opened().header + kHdrStateValue, UInt16(-1));
  SetDataFileHeaderLong(kHdrTableHeaders, p3);
  SetDataFileHeaderLong(kHdrSegmentCount, count);
  SetDataFileHeaderLong(kHdrSegmentTable, p2);
  WriteBE16(Opened().header + kHdrIndexValidity, 1);
  WriteBE16(Opened().header + kHdrVersion, kDataFileVersion);
  SetDataFileHeaderLong(kHdrPrefsAddress, -1);

  Opened().tableHeaders.assign(kTableHeaderHeadSize, 0);
  UInt8* t = Opened().tableHeaders.data();
  WriteBE32(t + 2, UInt32(-1));
  WriteBE32(t + 8, UInt32(identifier));
  WriteBE16(t + 12, UInt16(sortOrder));
  t[27] = 1;

  DataSegmentDescriptor& first = Opened().segments[0];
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
  if (Opened().open) IgnoreError(CloseDataSegments(), "the file being replaced goes anyway");
  CloseAll();
  if (version) *version = -1;
  gDamage.clear();
  Opened().segments.resize(1);
  NoteDataSegmentListChanged();
  DataSegmentDescriptor& first = Opened().segments[0];
  TakeSegmentFile(first, file);
  first.path = FSRefGetColonPath(file);
  bool ro = false;
  if (OSErr err = OpenSegmentFile(file, readOnly, &first.openFile, &ro)) {
    CloseAll();
    return Fail(err);
  }
  Opened().open = true;
  auto fail = [](OSErr err) {
    // A refused file is left as it was: nothing is cut or written at the close.
    ForgetDataFileUnchanged();
    return Fail(err);
  };
  if (OSErr err =
          ReadDataSegmentFile(first.openFile, file, 0, Opened().header, kDataFileHeaderSize))
    return fail(err == eofErr ? OSErr(kErrRefusedDataFile) : err);
  SInt32 magic = DataFileHeaderLong(kHdrMagic);
  if (magic >= 0) return fail(kErrRefusedDataFile);
  Opened().nativeOrder = magic == -1;
  if (!Opened().nativeOrder)
    if (OSErr err = SwapByTemplate(kDataFileHeaderTemplate, Opened().header, 1, nullptr, 64))
      return fail(err);
  SInt16 v = SInt16(ReadBE16(Opened().header + kHdrVersion));
  if (version) *version = v;
  if (v != gAttachedVersion) return fail(kErrRefusedDataFile);
  SInt32 count = DataFileHeaderLong(kHdrSegmentCount);
  if (count < 1 || count > kMaxSegments)
    return fail(Damaged("its header (at offset " + Number(kHdrSegmentCount) + ") gives " +
                        Number(count) + " segments, where a data file has 1 to " +
                        Number(kMaxSegments)));
  Opened().segments.resize(size_t(count));
  NoteDataSegmentListChanged();
  DataSegmentDescriptor& one = Opened().segments[0];  // the vector may have moved
  if (OSErr err = ReadSegmentTable(count)) return fail(err);
  if (!((one.blockShift == 6 && one.blockSize == 64) ||
        (one.blockShift == 7 && one.blockSize == 128)))
    return fail(kErrBadFirstSegment);
  if (OSErr err = CheckSegmentLength(one, 1)) return fail(err);
  {
    const SInt32 table = DataFileHeaderLong(kHdrSegmentTable);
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
    DataSegmentDescriptor& d = Opened().segments[size_t(n - 1)];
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
  for (DataSegmentDescriptor& d : Opened().segments) {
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
    SetDataFileHeaderLong(kHdrPrefsLength, 0);
    SetDataFileHeaderLong(kHdrPrefsAddress, kNoDataAddress);
  }
  return err;
}

const std::string& DataFileDamage() { return gDamage; }

void ForgetDataFileUnchanged() {
  for (DataSegmentDescriptor& d : Opened().segments) d.readOnly = true;
  CloseAll();
}

OSErr CloseDataSegments() {
  OSErr err = noErr;
  if (Opened().open && !Opened().segments.empty() && !Opened().segments[0].readOnly) {
    if (DataFileIOHooks().checkpoint) err = DataFileIOHooks().checkpoint();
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
    IgnoreError(SwapByTemplate(kDataFileHeaderTemplate, h, 1, nullptr, 64),
                "an unreadable header fails the version check below");
  if (version) *version = SInt16(ReadBE16(h + kHdrVersion));
  return Fail(ReadBE16(h + kHdrVersion) == kDataFileVersion ? OSErr(noErr)
                                                            : OSErr(kErrRefusedDataFile));
}

OSErr AddDataSegmentFile(const FSRef& file, SInt32 maximumSize) {
  if (!Opened().open) return Fail(paramErr);
  if (SInt32(Opened().segments.size()) >= kMaxSegments) return Fail(dskFulErr);
  for (const DataSegmentDescriptor& d : Opened().segments)
    if (d.file == file) return Fail(dupFNErr);  // the open data file itself
  SInt16 number = SInt16(Opened().segments.size() + 1);
  DataSegmentDescriptor d;
  TakeSegmentFile(d, file);
  d.path = FSRefGetColonPath(file);
  d.maximumSize = maximumSize;
  if (OSErr err = CreateSegmentFile(file, number, &d.openFile)) {
    if (d.openFile)
      IgnoreError(CloseFileRef(d.openFile), "cleaning up after a failure the caller hears");
    return Fail(err);
  }
  if (!Opened().nativeOrder) {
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
  Opened().segments.push_back(std::move(d));
  NoteDataSegmentListChanged();
  OSErr err = InitSegmentAllocation(number);
  if (err == noErr) err = WriteSegmentTable();
  if (err != noErr) {
    IgnoreError(CloseFileRef(Opened().segments.back().openFile),
                "cleaning up after a failure the caller hears");
    // Nothing names the file: left behind, it would only push the next
    // segment's proposed name along.
    IgnoreError(FSDeleteObject(file), "cleaning up after a failure the caller hears");
    Opened().segments.pop_back();
    NoteDataSegmentListChanged();
    SetDataFileHeaderLong(kHdrSegmentTable, Opened().oldSegmentTableAddress);
    Opened().oldSegmentTableAddress = -1;
    return Fail(err);
  }
  return Fail(noErr);
}

OSErr AddPendingDataSegmentFile(const FSRef& file, SInt32 maximumSize) {
  if (!Opened().open) return Fail(paramErr);
  if (SInt32(Opened().segments.size()) >= kMaxSegments) return Fail(dskFulErr);
  for (const DataSegmentDescriptor& d : Opened().segments)
    if (d.file == file) return Fail(dupFNErr);
  SInt16 number = SInt16(Opened().segments.size() + 1);
  DataSegmentDescriptor d;
  TakeSegmentFile(d, file);
  d.path = FSRefGetColonPath(file);
  d.maximumSize = maximumSize;
  d.logicalEnd = 0x4200;
  OSErr err = CreateSegmentFile(file, number, &d.openFile);
  if (err == noErr && !Opened().nativeOrder) {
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
  Opened().segments.push_back(std::move(d));
  NoteDataSegmentListChanged();
  return Fail(noErr);
}

OSErr RemoveDataSegment(bool deleteFile, SInt32 n) {
  if (n < 2 || n > SInt32(Opened().segments.size()) || Opened().segments[size_t(n - 1)].usable)
    return Fail(paramErr);
  DataSegmentDescriptor& gone = Opened().segments[size_t(n - 1)];
  OSErr err = noErr;
  if (gone.openFile)
    IgnoreError(CloseFileRef(gone.openFile), "the segment is dropped whatever its close says");
  if (deleteFile) {
    OSErr del = FSDeleteObject(gone.file);
    if (del != noErr && del != fnfErr) err = del;
  }
  Opened().segments.erase(Opened().segments.begin() + (n - 1));
  NoteDataSegmentListChanged();
  // Every later segment moves down one place and its file must say so, or
  // the next opening refuses it as the wrong segment.
  for (SInt32 i = n; i <= SInt32(Opened().segments.size()); ++i) {
    DataSegmentDescriptor& d = Opened().segments[size_t(i - 1)];
    if (!d.openFile) continue;
    OSErr w = SetFPos(d.openFile, fsFromStart, 0);
    if (w == noErr) w = WriteSegmentNumber(SInt16(i), d.openFile, Opened().nativeOrder);
    if (err == noErr) err = w;
  }
  return Fail(err);
}

OSErr InitNewSegments(SInt32 first, bool deleteFiles, bool abandon) {
  SInt32 count = SInt32(Opened().segments.size());
  if (first < 1 || first > count) return Fail(paramErr);
  if (first == count) return Fail(noErr);
  auto drop = [](SInt32 from, bool remove) {
    while (SInt32(Opened().segments.size()) >= from) {
      DataSegmentDescriptor& d = Opened().segments.back();
      if (d.openFile)
        IgnoreError(CloseFileRef(d.openFile),
                    "abandoning segments: nothing is left to do about a failed close");
      if (remove)
        IgnoreError(FSDeleteObject(d.file),
                    "abandoning segments: a file that stays only takes disk space");
      Opened().segments.pop_back();
      NoteDataSegmentListChanged();
    }
  };
  if (abandon) {
    drop(first + 1, deleteFiles);
    return Fail(noErr);
  }
  // The stored table still lists the first segments only: it moves to a
  // block of the new size, and its old block of that smaller size is freed.
  SInt32 oldAddress = DataFileHeaderLong(kHdrSegmentTable);
  OSErr err = noErr;
  for (SInt32 n = first + 1; n <= count; ++n)
    if ((err = InitSegmentAllocation(n)) != noErr) {
      drop(n, false);  // segments that did not become usable stay out of the table
      break;
    }
  if (SInt32(Opened().segments.size()) == first) return Fail(err);
  if (oldAddress != -1) {
    Opened().oldSegmentTableAddress = oldAddress;
    Opened().oldSegmentTableSize = first * kSegmentEntrySize;
    SetDataFileHeaderLong(kHdrSegmentTable, -1);
  }
  OSErr written = WriteSegmentTable();
  return Fail(err != noErr ? err : written);
}

namespace engine_data {
void ResetForTests() {
  ResetDataFileIOForTests();
  gFindMovedSegments = false;
}
}  // namespace engine_data
