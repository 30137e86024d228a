// The open data file's state and its reads and writes: up to 64 segment
// files that hold records, indexes, sets and selections in blocks of 64 or
// 128 bytes. Segment 1 is the data file itself and begins with the 64-byte
// header; segments 2 and up begin with their own number. Byte layouts:
// docs/formats/data-file.md.
//
// The opening, creation and closing of the file and the changes to its
// segment list (DataFile.h) fill and empty this state; the allocation, the
// tables' globals and the in-use bits (DataAllocation.h, TableGlobals.h,
// DataInUseBitmaps.h) work on it through the calls below, so they sit
// between the two. A file of the other byte order is converted by the
// byte-order templates on every read and again before every write, so it
// stays in its own order on disk; in memory all stored layouts are
// big-endian.
//
// One data file is open at a time (program-wide state, read through
// DataFile()). The current segment is per process
// (EngineProcess().dataSegmentFile/Number).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data/DataAddress.h"
#include "framework/core/VObject.h"
#include "platform/Files.h"
#include "platform/MacTypes.h"

class SegmentAllocation;

// Sizes and offsets of the stored layouts.
constexpr SInt32 kDataFileHeaderSize = 64;
constexpr SInt32 kSegmentEntrySize = 326;
constexpr SInt32 kTableHeaderHeadSize = 42;
constexpr SInt32 kTableHeaderEntrySize = 32;
constexpr SInt32 kIndexHeaderSize = 44;
constexpr SInt32 kMaxSegments = 64;
constexpr SInt32 kDataFileVersion = 3;
// A new segment file starts as 18 blocks of 1,024 zero bytes.
constexpr SInt32 kNewSegmentBytes = 18 * 1024;

// Header offsets (segment 1, offset 0).
enum : SInt32 {
  kHdrMagic = 0,
  kHdrState = 4,
  kHdrStateValue = 6,
  kHdrTableHeaders = 8,
  kHdrSegmentCount = 12,
  kHdrSegmentTable = 16,
  kHdrIndexValidity = 20,
  kHdrVersion = 22,
  kHdrPrefsLength = 24,
  kHdrPrefsAddress = 28,
  // 8 bytes naming this data file for its journal (0 until a journal first
  // opened on it); a copy of the file keeps them, as its journal does.
  kHdrIdentity = 56,
};
constexpr SInt32 kDataFileIdentitySize = 8;
// Offset in segment 1's segment table entry of the data file's generation:
// a 32-bit number (big-endian in either byte order; 0 in a file made before
// it existed) that every checkpoint which writes the segments advances, so
// that a journal is replayed only into the state of the file it was written
// against, never into an older copy of it (docs/formats/journal.md).
constexpr SInt32 kSegGeneration = 4;
// The other fields of a segment table entry (big-endian in the file's own
// order): used end, path (a length byte and up to 255 characters), block
// size and shift, size limit.
constexpr SInt32 kSegLogicalEnd = 0;
constexpr SInt32 kSegPathLength = 40;
constexpr SInt32 kSegPath = 41;
constexpr SInt32 kSegBlockSize = 300;
constexpr SInt32 kSegBlockShift = 304;
constexpr SInt32 kSegMaximumSize = 322;

// The byte-order templates of the stored layouts, for a foreign file.
constexpr SInt16 kDataFileHeaderTemplate = 44;
constexpr SInt16 kSegmentEntryTemplate = 45;
constexpr SInt16 kDataTableHeadTemplate = 46;
constexpr SInt16 kDataTableHeadersTemplate = 48;
constexpr SInt16 kIndexHeaderTemplate = 49;

// Table header entry offsets (one 32-byte entry per table after the head).
enum : SInt32 {
  kTblRecordSlots = 0,
  kTblAddressIndexBlock = 4,
  kTblAddressPageCount = 8,
  kTblDeletedChainHead = 12,
  kTblNextSequence = 16,
  kTblReserved = 20,
  kTblChanged = 24,
};

// End of a table's deleted-record chain.
constexpr SInt32 kEndOfDeletedChain = 17000000;

// The tag a stored record's header may carry whatever the data file.
constexpr UInt16 kAnyFileRecordTag = 0x5555;
// The open data file's record tag: the low 16 bits of its identifier, moved
// off 0 and 0x5555, which have meanings of their own.
UInt16 DataFileRecordTag();
// True when a record header's tag is one the open data file wrote (its own,
// in either byte order, or kAnyFileRecordTag).
bool IsRecordTagValid(UInt16 tag);

// Codes of the data file layer beyond the toolbox's.
enum : OSErr {
  kErrRefusedDataFile = 3,  // not a data file of ours, or a version we cannot open
  kErrBadSegment = -9950,   // a segment file that is not the expected segment
  kErrBadFirstSegment = -9952,
  // A header, segment table or table header that names space the file does
  // not hold or that holds no such block: DataFileDamage() says which.
  kErrDamagedDataFile = -9953,
};

// One segment, in memory (host order).
struct DataSegmentDescriptor {
  // First byte not yet used. Up to 2 GB itself, when the last block ends
  // there: wider than a data address's offset.
  SInt64 logicalEnd = 0;
  FSRef file;
  // The file itself: `file` with a symbolic link at its end resolved as the
  // segment opened (DataFileItself).
  FSRef itself;
  std::string path;     // colon path as stored in the segment table
  SInt16 openFile = 0;  // reference number, 0 when not open
  // Bytes the open file is known to hold (-1: not asked yet). The file grows
  // in steps ahead of logicalEnd and is cut back to it at closing.
  SInt64 fileEnd = -1;
  // The last growth failed after the file may have grown (its reservation
  // or its sync): the room past logicalEnd is not known to be on the disk.
  bool growthUnsynced = false;
  bool usable = false;  // has its allocation structures and takes new blocks
  SInt32 blockSize = 128;
  SInt16 blockShift = 7;
  bool readOnly = false;
  SInt32 maximumSize = 0;                         // bytes, 0 = no limit of its own
  bool errorMark = false;                         // a write to it failed its check
  std::unique_ptr<SegmentAllocation> allocation;  // loaded on first use
};

struct DataFileState {
  bool open = false;
  bool nativeOrder = true;                 // the "same byte order" byte: false for a foreign file
  UInt8 header[kDataFileHeaderSize] = {};  // big-endian
  std::vector<DataSegmentDescriptor> segments;  // [0] is segment 1
  // Changes whenever a segment joins, leaves or takes another file, to a
  // value it never had before (0: not known, as in a state made afresh), so
  // a reader that kept the list compares it again only when this moved.
  UInt64 segmentListStamp = 0;
  // The table header block: 42-byte head and 32 bytes per table, big-endian.
  std::vector<UInt8> tableHeaders;
  UInt8 tableHeadersChanged[2] = {};
  std::vector<UInt8> indexHeaders;     // 44 bytes per index header, big-endian
  SInt32 oldSegmentTableAddress = -1;  // freed once the new table is written
  SInt32 oldSegmentTableSize = 0;
  bool segmentTableChanged = false;
  // A change the opening needs from the table itself (a segment added or
  // moved, a limit set). A moved used end alone it finds in the bitmaps, so
  // a commit does not carry the table for it.
  bool segmentListChanged = false;
  // The generation (segment 1's table entry, kSegGeneration), host order.
  UInt32 generation = 0;
  // The data file's XML preferences object, made on first use and dropped
  // with the rest of this state when the data file closes.
  std::unique_ptr<VObject> prefsXml;
};

// The open data file, for reading. DataFileIO.cpp owns it; what other files
// change in it goes through the named calls below.
const DataFileState& DataFile();
// The same to fill and to empty whole: only the opening, creation and
// closing of the file and the changes to its segment list (DataFile.cpp).
DataFileState& DataFileForOpening();
// Number of tables in the table header block (0 when no data file is open;
// a block shorter than its count answers only the entries it holds).
SInt32 DataTableCount();

// The file a data file's companions lie beside (its journal, resources and
// log, its transaction and index files, its new segments): the file itself,
// behind a symbolic link its path ends in, so that the data file opened
// through a link and by its own path finds the same ones. A segment of the
// open data file was resolved once, as it opened (a link changed while the
// server runs moves nothing); any other file is resolved now.
FSRef DataFileItself(const FSRef& file);
// The folder that holds the open data file itself; false when none is open.
bool OpenDataFileFolder(FSRef* folder);

// In-memory changes to the stored layouts, which WriteDataFileHeader,
// WriteDataFileTableHeaders and the index table's own writes put in the file.
// Bytes of the 64-byte header (big-endian values).
void SetDataFileHeaderBytes(SInt32 offset, const void* bytes, SInt32 count);
void SetDataFileHeaderLong(SInt32 offset, SInt32 value);
// A long of the header as held in memory (host order).
SInt32 DataFileHeaderLong(SInt32 offset);
void SetDataFileHeaderWord(SInt32 offset, SInt16 value);
// The table header block as a whole (a table added), and a word or long of
// its 42-byte head (sort order, index table address and count): nothing when
// the block is shorter than its head.
void ReplaceDataFileTableHeaders(std::vector<UInt8> bytes);
void SetDataFileTableHeadWord(SInt32 offset, SInt16 value);
void SetDataFileTableHeadLong(SInt32 offset, SInt32 value);
// Marks the whole table header block changed (both flags).
void MarkDataTableHeadersChanged();
// A table's 32-byte entry, to change in place; null out of range.
UInt8* DataFileTableEntryForUpdate(SInt16 table);
// The index header table as a whole (an index added), and one 44-byte
// header to change in place (null out of range).
void ReplaceDataFileIndexHeaders(std::vector<UInt8> bytes);
UInt8* DataFileIndexHeaderForUpdate(SInt32 index);
// Segment n (from 1) for the allocator and the cache flush, null out of
// range; and the mark that the segment table must be written again.
DataSegmentDescriptor* DataSegmentForUpdate(SInt32 n);
void MarkSegmentTableChanged();
// Gives the segment list a new segmentListStamp: every change of the list or
// of a segment's file calls it.
void NoteDataSegmentListChanged();
// A segment's used end moved: the table is written by the next flush made
// straight to the file, not into a commit (see segmentListChanged).
void MarkSegmentEndMoved();
// A commit left the table unwritten for moved ends alone.
void ForgetSegmentEndsMoved();
// The segment table was written as it stands: neither mark is left.
void NoteSegmentTableWritten();
// The segment table's old block was freed after its move (or the move was
// undone): nothing is left to free.
void ForgetOldSegmentTable();
// Gives the data file its XML preferences object (made on first use by its
// reader); it goes with the rest of this state when the file closes.
void AdoptDataFilePrefsObject(std::unique_ptr<VObject> prefs);

// Asked for segment n when its file cannot be opened; true with *file set
// when someone found it (the interactive opening asks the user).
using SegmentLocator = bool (*)(SInt32 segment, FSRef* file);
// Makes segment (value & 63) + 1 current for reads and writes; eofErr when
// the data file has fewer segments.
[[nodiscard]] OSErr SelectDataSegment(SInt32 value);
// Writes the state word (state byte, a zero byte, the value) in place at
// offset 4 of segment 1, then flushes the volumes.
[[nodiscard]] OSErr SetDataFileState(UInt8 state, SInt16 value);
// The generation after g: g + 1, past 0 (which means none).
UInt32 NextDataFileGeneration(UInt32 g);
// Writes the generation in place into segment 1's table entry (no hook sees
// it: it is never part of a journal commit) and keeps it for every later
// write of the table; the caller makes it durable (SetDataFileState's flush
// or its own).
[[nodiscard]] OSErr WriteDataFileGeneration(UInt32 generation);
// Puts the generation in memory over its place in bytes about to be written
// at `position` of segment `segment`: a copy of the segment table captured
// before the generation moved must not take it back.
void PatchDataFileGeneration(SInt32 segment, SInt64 position, UInt8* bytes, SInt32 count);
// Bytes of the segment table: segment count x 326.
SInt32 GetSegmentTableSize();
// Before the segment count changes: the table will move to a new block of
// the new size (header offset 16 becomes -1; the old block is remembered).
void PrepareSegmentTableMove();
// Writes a segment's number as 16 bits at the file's mark (converted for a
// foreign file), with one retry.
[[nodiscard]] OSErr WriteSegmentNumber(SInt16 number, SInt16 file, bool nativeOrder);
// Writes the 64-byte header at offset 0 of segment 1 in the file's order.
[[nodiscard]] OSErr WriteDataFileHeader();
// Writes the table header block at its address in the file's order.
[[nodiscard]] OSErr WriteDataFileTableHeaders();
// Marks a table's header entry changed (its changed byte and both flags).
void MarkDataTableHeaderDirty(SInt16 table);
// The head of a table's deleted-record chain; kEndOfDeletedChain when the
// table number is out of range.
SInt32 GetDeletedRecordChainHead(SInt16 table);

// Reads or writes bytes at a data address (segment and offset), with retry.
[[nodiscard]] OSErr ReadDataAt(SInt32 address, void* buffer, SInt32 count);
[[nodiscard]] OSErr WriteDataAt(SInt32 address, const void* data, SInt32 count);
// WriteDataAt of a structure of which only bytes [changedFrom, changedEnd)
// differ from what was last written there: a write interceptor that keeps
// the last image takes that span (DataWriteChangedSpan) without comparing
// the rest. The file, when the write reaches it, gets every byte.
[[nodiscard]] OSErr WriteDataChangedAt(SInt32 address, const void* data, SInt32 count,
                                       SInt32 changedFrom, SInt32 changedEnd);
// For an interceptor: the span the write under way says changed, or false
// when it does not say (any byte may have).
bool DataWriteChangedSpan(SInt32* changedFrom, SInt32* changedEnd);
// The same at a byte offset inside the block that starts at address (a
// data address cannot carry an offset that is not a multiple of 64). While
// a write interceptor is installed only offsets that are multiples of 64
// can be handed to it; others fail with paramErr.
[[nodiscard]] OSErr ReadDataWithin(SInt32 address, SInt32 offset, void* buffer, SInt32 count);
[[nodiscard]] OSErr WriteDataWithin(SInt32 address, SInt32 offset, const void* data, SInt32 count);
// While installed, WriteDataAt hands its bytes to the interceptor instead of
// the segment: the journal takes them into the running step and the next
// cache flush writes them. Null writes to the segments again.
using DataWriteInterceptor = OSErr (*)(SInt32 address, const void* data, SInt32 count);
// Called whenever the open data file's segments close (the journal beside
// them closes too). Null removes it.
using DataFileCloseHook = void (*)();
// Called by CloseDataSegments before it writes anything of a writable file:
// the cache writes what it still holds for the file (a checkpoint). Its
// error is CloseDataSegments' answer. Null removes it.
using DataFileCheckpointHook = OSErr (*)();
// Applied to every successful read of data file bytes: bytes changed in
// memory but not yet written to the segment (in the cache or the journal's
// pending writes) replace what the segment still holds, so a reader never
// sees an older version. Null removes it.
using DataReadPatcher = void (*)(SInt32 segment, SInt64 position, UInt8* buffer, SInt32 count);
// Asked before WriteDataAt or WriteDataWithin writes to a segment directly
// (no interceptor installed): the journal records the bytes and makes them
// durable first, so no later replay of older bytes can cover them. An error
// stops the write. Null removes it.
using DataDirectWriteHook = OSErr (*)(SInt32 address, SInt32 offset, const void* data,
                                      SInt32 count);
// The scheduler's lock-bit calls for the in-use bits (DataInUseBitmaps.h):
// wait until the bit is clear, then set it; clear it. Both receive the
// bitmap's bytes and the bit number. Null keeps the default (yield while the
// bit is set, then set it; clear it).
using LockBitWaitHook = void (*)(UInt8* bitmap, SInt32 bit);
using LockBitClearHook = void (*)(UInt8* bitmap, SInt32 bit);
// The calls above the data file's I/O: app/OpeningAnswers.cpp installs locateSegment (the operator
// finds a moved segment), engine/data/cache/CacheJournal.cpp the journal's interception of writes,
// reads, checkpoints and the close, app/ServerStartup.cpp the scheduler's wait on and clearing of
// in-use bits. Empty members are skipped: a missing segment stays missing, writes go straight to
// the file, and the in-use bits are waited on and cleared by engine/data/DataInUseBitmaps.cpp's own
// defaults.
struct DataFileHooks {
  SegmentLocator locateSegment = nullptr;
  DataWriteInterceptor interceptWrite = nullptr;
  DataFileCloseHook closed = nullptr;
  DataFileCheckpointHook checkpoint = nullptr;
  DataReadPatcher patchRead = nullptr;
  DataDirectWriteHook directWrite = nullptr;
  LockBitWaitHook waitLockBit = nullptr;
  LockBitClearHook clearLockBit = nullptr;
};
DataFileHooks& DataFileIOHooks();
// The same for a stored layout converted by a byte-order template around the
// I/O when the file is foreign (the caller's buffer stays in host order).
[[nodiscard]] OSErr ReadDataLayout(SInt32 address, void* buffer, SInt32 count,
                                   SInt16 templateNumber);
[[nodiscard]] OSErr WriteDataLayout(SInt32 address, const void* data, SInt32 count,
                                    SInt16 templateNumber);

// A write a journal holds for a file of the data file that is not in it yet:
// count bytes at position of file. bytes belong to whoever made the list.
struct PendingDataFileWrite {
  FSRef file;
  SInt64 position = 0;
  const UInt8* bytes = nullptr;
  SInt32 count = 0;
};
// Copies over buffer, which holds bytes [position, position + count) of
// file, what the writes put there, in their order. Answers the end of the
// furthest write into file (0 when none writes to it).
SInt64 OverlayPendingDataFileWrites(const std::vector<PendingDataFileWrite>& writes,
                                    const FSRef& file, SInt64 position, UInt8* buffer,
                                    SInt32 count);
// While a list is set, AttachDataFile and every read of the data file see
// the segments as the writes will leave them (bytes and sizes), so a file
// whose journal is not replayed yet can be checked, and refused, with
// nothing written. Null goes back to the segments' own bytes. The list must
// outlive its use.
void SetPendingDataFileWrites(const std::vector<PendingDataFileWrite>* writes);
// The list set, or null.
const std::vector<PendingDataFileWrite>* PendingDataFileWrites();
// Reads count bytes at position of a segment's file as the pending writes
// will leave it; without any, a plain read with retry. eofErr when the bytes
// reach past what the file will hold.
[[nodiscard]] OSErr ReadDataSegmentFile(SInt16 fork, const FSRef& file, SInt64 position,
                                        void* buffer, SInt32 count);
// While held, nothing writes to the data file through the calls below
// (WriteDataAt, WriteDataWithin, the header, tables and state word): they
// fail with wrPermErr. The opening holds them while it checks a file, so
// that nothing a check reads (a preferences text that does not parse, say)
// is repaired before the file is known to be sound and this structure's.
void HoldDataFileWrites(bool held);
// The file behind a symbolic link at the end of the path; the path itself
// when it is no link or the link cannot be followed.
FSRef FileBehindLink(const FSRef& file);
// True when the file cannot be opened for writing (its mode, a read-only
// volume, another writer); nothing is written to it, and it is closed again.
bool IsFileForkReadOnly(const FSRef& file, bool resourceFork = false);
// True when the file cannot be opened for reading and writing.
bool IsFileWriteProtected(const FSRef& file, bool resourceFork = false);

namespace engine_data {
// Puts the data file's state (without closing anything) and its hooks back
// to their defaults (engine_data::ResetForTests, DataFile.h, does this and
// the opening's own options).
void ResetDataFileIOForTests();
// The open data file itself, for fixtures that build or tear down its state
// by hand (a crash, a foreign byte order).
DataFileState& DataFileForTests();
}  // namespace engine_data
