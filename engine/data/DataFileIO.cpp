// The open data file's bytes are read and written here. Stored structures
// go through ReadDataLayout/WriteDataLayout, which apply the byte-order
// templates for a foreign file, so no other code needs to know which order
// the open file is in.
#include "engine/data/DataFileIO.h"

#include <algorithm>
#include <cstring>

#include "engine/data/SegmentAllocation.h"
#include "engine/data/base/ByteSwap.h"
#include "engine/data/base/EngineErrors.h"
#include "engine/data/base/EngineProcessState.h"
#include "engine/data/base/FileRetry.h"
#include "framework/system/HandleUtilities.h"
#include "platform/Endian.h"

namespace {

DataFileState gDataFile;

DataFileHooks gHooks;
// The journal's writes not replayed yet, while a file is checked before them.
const std::vector<PendingDataFileWrite>* gPending = nullptr;
// The opening is checking the file: no write reaches it.
bool gWritesHeld = false;

using platform::ReadBE16;
using platform::ReadBE32;
using platform::WriteBE16;
using platform::WriteBE32;

// Stores the code in LastFileError() and returns it in one step. Passing noErr stores that too, so
// a call wrapped in Fail leaves its own result there whether it worked or not.
OSErr Fail(OSErr err) { return LastFileError() = err; }

// Turns a segment number from 1 into its place in the vector, null outside the list. The pointer
// goes into the vector itself, so it must not be kept across a change of the segment list.
DataSegmentDescriptor* Segment(SInt32 n) {
  if (n < 1 || n > SInt32(gDataFile.segments.size())) return nullptr;
  return &gDataFile.segments[n - 1];
}

}  // namespace

// With pending writes set, the answer is built in layers: what the file holds, zeros past its end,
// then the pending bytes on top. A range that only a pending write will create can so be read
// before the file has grown.
OSErr ReadDataSegmentFile(SInt16 fork, const FSRef& file, SInt64 position, void* buffer,
                          SInt32 count) {
  if (!gPending) return ReadFileAtRetry(fork, position, buffer, count);
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(fork, &size)) return err;
  UInt8* bytes = static_cast<UInt8*>(buffer);
  // A position past the file's end makes the difference negative; the clamp turns that into 0
  // bytes from disk.
  const SInt32 onDisk = SInt32(std::clamp<SInt64>(size - position, 0, count));
  if (onDisk > 0)
    if (OSErr err = ReadFileAtRetry(fork, position, bytes, onDisk)) return err;
  std::memset(bytes + onDisk, 0, std::size_t(count - onDisk));
  const SInt64 written = OverlayPendingDataFileWrites(*gPending, file, position, bytes, count);
  // The furthest of the file's end and the writes' end decides. Reading 200 bytes at 900 of a
  // 1,000-byte file takes 100 from disk and zeroes 100; a pending write ending at 1,100 makes that
  // noErr, without one it is eofErr.
  return position + count > std::max(size, written) ? OSErr(eofErr) : OSErr(noErr);
}

FSRef FileBehindLink(const FSRef& file) {
  FSRef itself;
  return FSItemBehindLink(file, &itself) == noErr ? itself : file;
}

DataFileHooks& DataFileIOHooks() { return gHooks; }

OSErr ReadDataAt(SInt32 address, void* buffer, SInt32 count) {
  return ReadDataWithin(address, 0, buffer, count);
}

OSErr ReadDataWithin(SInt32 address, SInt32 offset, void* buffer, SInt32 count) {
  DataSegmentDescriptor* d = Segment(SegmentOfAddress(address));
  // The negative test also catches the -1 that PrepareSegmentTableMove leaves in the header in
  // place of an address.
  if (!d || !d->openFile || address < 0 || offset < 0) return Fail(kErrBadSegment);
  const SInt64 position = OffsetOfAddress(address) + offset;
  OSErr err = ReadDataSegmentFile(d->openFile, d->file, position, buffer, count);
  // Runs after the read, pending writes included, so the hook's newer bytes win. It gets the
  // position in the segment file, with the offset already added, and is not called for a failed
  // read.
  if (err == noErr && gHooks.patchRead)
    gHooks.patchRead(SegmentOfAddress(address), position, static_cast<UInt8*>(buffer), count);
  return err;
}

OSErr WriteDataWithin(SInt32 address, SInt32 offset, const void* data, SInt32 count) {
  if (offset < 0) return Fail(kErrBadSegment);
  if (offset == 0) return WriteDataAt(address, data, count);
  DataSegmentDescriptor* d = Segment(SegmentOfAddress(address));
  if (!d || !d->openFile || address < 0) return Fail(kErrBadSegment);
  // Tested before either hook is called, so bytes for a read-only segment or a held file do not
  // reach the journal.
  if (d->readOnly || gWritesHeld) return Fail(wrPermErr);
  if (gHooks.interceptWrite) {
    if (offset % 64) return Fail(paramErr);
    // The interceptor takes no separate offset, so it is folded into the address. A multiple of 64
    // leaves the low six bits, which name the segment, as they were; adding as unsigned avoids
    // signed overflow.
    return Fail(gHooks.interceptWrite(SInt32(UInt32(address) + UInt32(offset)), data, count));
  }
  if (gHooks.directWrite)
    if (OSErr err = gHooks.directWrite(address, offset, data, count)) return Fail(err);
  OSErr err = WriteFileAtRetry(d->openFile, OffsetOfAddress(address) + offset, data, count);
  if (err != noErr) d->errorMark = true;
  return err;
}

// Checks come first, then the interceptor, then the direct-write hook, then the file. When an
// interceptor is installed its answer is final: the segment is not touched and errorMark stays as
// it was.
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

namespace {
// The span WriteDataChangedAt names while its write is under way (first
// above end: none).
SInt32 gChangedFrom = 1, gChangedEnd = 0;
}  // namespace

// The span travels beside the write in two globals, since the interceptor's signature has no room
// for it. It holds only while WriteDataAt runs and is withdrawn afterwards on success and failure
// alike, so a later plain write does not inherit it.
OSErr WriteDataChangedAt(SInt32 address, const void* data, SInt32 count, SInt32 changedFrom,
                         SInt32 changedEnd) {
  // A span that does not fit the data is widened to all of it, which is the cautious answer: with
  // count 64, [60, 70) becomes [0, 64).
  if (changedFrom < 0 || changedEnd > count || changedFrom > changedEnd) {
    changedFrom = 0;
    changedEnd = count;
  }
  gChangedFrom = changedFrom;
  gChangedEnd = changedEnd;
  const OSErr err = WriteDataAt(address, data, count);
  gChangedFrom = 1;
  gChangedEnd = 0;
  return err;
}

bool DataWriteChangedSpan(SInt32* changedFrom, SInt32* changedEnd) {
  // Only first above end means unknown. An empty span such as [10, 10) is still reported, and
  // tells the interceptor that nothing changed.
  if (gChangedFrom > gChangedEnd) return false;
  *changedFrom = gChangedFrom;
  *changedEnd = gChangedEnd;
  return true;
}

OSErr ReadDataLayout(SInt32 address, void* buffer, SInt32 count, SInt16 templateNumber) {
  if (OSErr err = ReadDataAt(address, buffer, count)) return err;
  if (gDataFile.nativeOrder) return noErr;
  return Fail(SwapByTemplate(templateNumber, buffer, 1, nullptr, count));
}

OSErr WriteDataLayout(SInt32 address, const void* data, SInt32 count, SInt16 templateNumber) {
  if (gDataFile.nativeOrder) return WriteDataAt(address, data, count);
  // The swap works in place, so it is done on a copy: callers pass the state's own header and
  // table headers, which must keep their order in memory.
  std::vector<UInt8> copy(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + count);
  if (OSErr err = SwapToFileOrder(templateNumber, copy.data(), 1, nullptr, count)) return Fail(err);
  return WriteDataAt(address, copy.data(), count);
}

// The identifier is the long at offset 8 of the table header head; 0x7151 stands in while there is
// no such head. An identifier ending in 0x5555 gives 0x5454, and one ending in 0x0000 gives
// 0x0101.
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

// Later writes in the list cover earlier ones where they overlap. For a buffer of 50 bytes at 100
// and a write of 100 bytes at 120, bytes 120 to 149 are copied to buffer + 20 and the end is 220.
// A null buffer copies nothing and only measures.
SInt64 OverlayPendingDataFileWrites(const std::vector<PendingDataFileWrite>& writes,
                                    const FSRef& file, SInt64 position, UInt8* buffer,
                                    SInt32 count) {
  SInt64 end = 0;
  for (const PendingDataFileWrite& w : writes) {
    if (!(w.file == file)) continue;
    // Counted before the overlap test, so a write outside the requested range still extends the
    // size the file will have.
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
  // An empty list is kept as null, so reads then take the plain path.
  gPending = writes && !writes->empty() ? writes : nullptr;
}

const std::vector<PendingDataFileWrite>* PendingDataFileWrites() { return gPending; }

void HoldDataFileWrites(bool held) { gWritesHeld = held; }

OSErr SelectDataSegment(SInt32 value) {
  // Only the low six bits count, so a whole data address can be passed as well as a plain index: 0
  // and 64 both select segment 1. On failure the process keeps its former segment.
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
  // Only the 16-bit value has a byte order; the state and the zero after it are single bytes and
  // stay in place.
  if (!gDataFile.nativeOrder) Swap16InPlace(word + 2);
  DataSegmentDescriptor& first = gDataFile.segments[0];
  if (first.readOnly || gWritesHeld) return Fail(wrPermErr);
  // Goes straight to the segment file, past the interceptor and the direct-write hook, so the
  // state word does not wait for a cache flush.
  if (OSErr err = WriteFileAtRetry(first.openFile, kHdrState, word, 4)) {
    first.errorMark = true;
    return err;
  }
  return Fail(FlushVolumes());
}

// 0xFFFFFFFF wraps to 0 and so becomes 1.
UInt32 NextDataFileGeneration(UInt32 g) { return g + 1 == 0 ? 1 : g + 1; }

OSErr WriteDataFileGeneration(UInt32 generation) {
  if (!gDataFile.open || gDataFile.segments.empty()) return Fail(paramErr);
  DataSegmentDescriptor& first = gDataFile.segments[0];
  if (first.readOnly || gWritesHeld) return Fail(wrPermErr);
  const SInt32 address = DataFileHeaderLong(kHdrSegmentTable);
  // While the table waits for its new block the address is -1, and there is no place to write the
  // generation to.
  if (address < 0 || SegmentOfAddress(address) != 1) return Fail(kErrBadSegment);
  UInt8 bytes[4];
  WriteBE32(bytes, generation);
  if (OSErr err =
          WriteFileAtRetry(first.openFile, OffsetOfAddress(address) + kSegGeneration, bytes, 4)) {
    first.errorMark = true;
    return err;
  }
  // Taken into memory only after the write succeeded, so a failed write leaves the former number
  // for later table writes.
  gDataFile.generation = generation;
  return Fail(noErr);
}

// Copies just the overlap of the 4-byte field and the given bytes. With the table at offset 2048
// the field is bytes 2052 to 2055: a write at 2048 is patched from its bytes[4], while one at 2054
// gets only the field's last two bytes, at bytes[0].
void PatchDataFileGeneration(SInt32 segment, SInt64 position, UInt8* bytes, SInt32 count) {
  const SInt32 address = DataFileHeaderLong(kHdrSegmentTable);
  if (segment != 1 || address < 0 || SegmentOfAddress(address) != 1) return;
  UInt8 field[4];
  WriteBE32(field, gDataFile.generation);
  const SInt64 at = OffsetOfAddress(address) + kSegGeneration;
  for (SInt64 k = std::max(at, position); k < std::min(at + 4, position + count); ++k)
    bytes[k - position] = field[k - at];
}

SInt32 GetSegmentTableSize() { return SInt32(gDataFile.segments.size()) * kSegmentEntrySize; }

// Must run before the segment vector changes, because the old size is computed from its present
// length: two segments give 652 bytes. A second call before the table is written finds -1 and
// returns, which keeps the first remembered block.
void PrepareSegmentTableMove() {
  if (DataFileHeaderLong(kHdrSegmentTable) == -1) return;
  gDataFile.oldSegmentTableAddress = DataFileHeaderLong(kHdrSegmentTable);
  gDataFile.oldSegmentTableSize = GetSegmentTableSize();
  SetDataFileHeaderLong(kHdrSegmentTable, -1);
}

OSErr WriteSegmentNumber(SInt16 number, SInt16 file, bool nativeOrder) {
  UInt8 word[2];
  WriteBE16(word, UInt16(number));
  if (!nativeOrder) Swap16InPlace(word);
  return WriteFileRetry(word, 2, file);
}

OSErr WriteDataFileHeader() {
  return WriteDataLayout(MakeDataAddress(1, 0), gDataFile.header, kDataFileHeaderSize,
                         kDataFileHeaderTemplate);
}

OSErr WriteDataFileTableHeaders() {
  IgnoreError(SelectDataSegment(0),
              "the write below addresses its segment itself and fails on its own");
  OSErr err = WriteDataLayout(DataFileHeaderLong(kHdrTableHeaders), gDataFile.tableHeaders.data(),
                              SInt32(gDataFile.tableHeaders.size()), kDataTableHeadersTemplate);
  // Cleared only on success, so after a failed write the block still counts as changed.
  if (err == noErr) gDataFile.tableHeadersChanged[0] = gDataFile.tableHeadersChanged[1] = 0;
  return err;
}

void MarkDataTableHeaderDirty(SInt16 table) {
  SInt32 tables = gDataFile.tableHeaders.size() >= 2 ? ReadBE16(gDataFile.tableHeaders.data()) : 0;
  if (table < 1 || table > tables) return;
  // Tables count from 1 and their entries follow the 42-byte head: for table 3 the changed byte
  // lies at 42 + 2 x 32 + 24 = 130.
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

// Every failure to open counts as read-only, a missing file included. IsFileWriteProtected is
// narrower.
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
  // Only refusals for permission or a lock count; another error, such as a missing file's, answers
  // false.
  return err == permErr || err == wrPermErr || err == wPrErr || err == vLckdErr || err == fLckdErr;
}

const DataFileState& DataFile() { return gDataFile; }

DataFileState& DataFileForOpening() { return gDataFile; }

// The stored count is read as signed, and a negative one answers 0. A block of 100 bytes that
// claims 5 tables answers 1, since (100 - 42) / 32 is 1, so an entry reached through this count
// lies inside the block.
SInt32 DataTableCount() {
  if (gDataFile.tableHeaders.size() < size_t(kTableHeaderHeadSize)) return 0;
  SInt32 count = SInt16(ReadBE16(gDataFile.tableHeaders.data()));
  // A block shorter than its count says answers only the entries it holds.
  SInt64 held =
      (SInt64(gDataFile.tableHeaders.size()) - kTableHeaderHeadSize) / kTableHeaderEntrySize;
  if (count < 0) return 0;
  return SInt32(count < held ? count : held);
}

FSRef DataFileItself(const FSRef& file) {
  for (const DataSegmentDescriptor& d : gDataFile.segments)
    if (d.file == file && !d.itself.posixPath.empty()) return d.itself;
  return FileBehindLink(file);
}

bool OpenDataFileFolder(FSRef* folder) {
  return gDataFile.open && !gDataFile.segments.empty() &&
         FSGetParentRef(DataFileItself(gDataFile.segments[0].file), folder) == noErr;
}

void SetDataFileHeaderBytes(SInt32 offset, const void* bytes, SInt32 count) {
  // A range not wholly inside the header is dropped without an error: 8 bytes at offset 60 change
  // nothing.
  if (offset < 0 || count < 0 || offset + count > kDataFileHeaderSize) return;
  std::memcpy(gDataFile.header + offset, bytes, std::size_t(count));
}

// The offset must be from 0 to 60, as four bytes are read with no range check.
SInt32 DataFileHeaderLong(SInt32 offset) { return SInt32(ReadBE32(gDataFile.header + offset)); }

void SetDataFileHeaderLong(SInt32 offset, SInt32 value) {
  WriteBE32(gDataFile.header + offset, UInt32(value));
}

void SetDataFileHeaderWord(SInt32 offset, SInt16 value) {
  WriteBE16(gDataFile.header + offset, UInt16(value));
}

// Ends the life of pointers got from DataFileTableEntryForUpdate, and leaves the changed flags
// alone: the caller marks the block.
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

// The pointer is good until the block is replaced. Changing bytes through it sets no flag, so
// MarkDataTableHeaderDirty or MarkDataTableHeadersChanged has to follow for the change to be
// known.
UInt8* DataFileTableEntryForUpdate(SInt16 table) {
  if (table < 1 || table > DataTableCount()) return nullptr;
  return gDataFile.tableHeaders.data() + kTableHeaderHeadSize + (table - 1) * kTableHeaderEntrySize;
}

void ReplaceDataFileIndexHeaders(std::vector<UInt8> bytes) {
  gDataFile.indexHeaders = std::move(bytes);
}

UInt8* DataFileIndexHeaderForUpdate(SInt32 index) {
  // The division drops an incomplete last header, so the answer has all 44 bytes behind it.
  if (index < 1 || index > SInt32(gDataFile.indexHeaders.size() / kIndexHeaderSize)) return nullptr;
  return gDataFile.indexHeaders.data() + std::size_t(index - 1) * kIndexHeaderSize;
}

DataSegmentDescriptor* DataSegmentForUpdate(SInt32 n) { return Segment(n); }

void MarkSegmentTableChanged() {
  gDataFile.segmentTableChanged = true;
  gDataFile.segmentListChanged = true;
}

void MarkSegmentEndMoved() { gDataFile.segmentTableChanged = true; }

void NoteDataSegmentListChanged() {
  // Never reset, so a stamp a reader kept never comes back for another list.
  static UInt64 last = 0;
  // The counter lives outside gDataFile, so replacing the whole state puts the stamp at 0 but does
  // not restart the numbering.
  gDataFile.segmentListStamp = ++last;
}

void NoteSegmentTableWritten() {
  gDataFile.segmentTableChanged = false;
  gDataFile.segmentListChanged = false;
}

void ForgetOldSegmentTable() { gDataFile.oldSegmentTableAddress = -1; }

// Undoes MarkSegmentEndMoved but not MarkSegmentTableChanged: if the list itself changed as well,
// the table stays marked for writing.
void ForgetSegmentEndsMoved() {
  if (!gDataFile.segmentListChanged) gDataFile.segmentTableChanged = false;
}

// Takes ownership and destroys a former object, so pointers to that one end here.
void AdoptDataFilePrefsObject(std::unique_ptr<VObject> prefs) {
  gDataFile.prefsXml = std::move(prefs);
}

namespace engine_data {
void ResetDataFileIOForTests() {
  gDataFile = DataFileState{};
  gHooks = DataFileHooks{};
  gPending = nullptr;
  gWritesHeld = false;
}

DataFileState& DataFileForTests() { return gDataFile; }
}  // namespace engine_data
