/*
 * Moves record images between record buffers and the handle of the process's image cursor, and
 * works out their sizes. MapOldRecordLayout appends at the cursor's length, and ReadRecordImage
 * consumes from its separate read position, so images lie end to end and are read in the order
 * written.
 */
#include "engine/data/records/RecordImageCursor.h"

#include <cstring>
#include <vector>

#include "engine/data/base/EngineErrors.h"
#include "engine/data/locks/RecordLocks.h"
#include "engine/data/records/RecordBuffer.h"
#include "engine/data/records/RecordImage.h"
#include "engine/data/records/TableState.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

SInt32 ConvertRecordToStructure(const TableStructure&, const RecordBuffer& buffer, SInt16,
                                SInt16 mode) {
  SInt32 size = RecordImageSize(buffer);
  if (size < 0) return -1;
  if (mode == kImageSizeOnly) return size;
  // The header's 14 bytes must still fit a 32-bit size, so the largest image accepted here is
  // 2147483633 bytes.
  if (mode == kStoredSize)
    return size > 0x7FFFFFFF - kRecordHeaderSize ? -1 : size + kRecordHeaderSize;
  return -1;
}

OSErr MapOldRecordLayout(const TableStructure&, const RecordBuffer& buffer, SInt16, SInt16,
                         SInt32) {
  RecordImageCursor& c = GetEngineProcessGlobals().imageCursor;
  std::vector<UInt8> image;
  if (OSErr err = AppendRecordImage(buffer, image)) return RaiseEngineError(err);
  SInt64 end = SInt64(c.length) + SInt64(image.size());
  if (end > 0x7FFFFFFF) return RaiseEngineError(memFullErr);
  if (!c.handle) {
    c.handle = NewHandle(Size(end));
    if (!c.handle) return RaiseEngineError(memFullErr);
  } else if (GetHandleSize(c.handle) < end) {
    SetHandleSize(c.handle, Size(end));
    if (MemError()) return RaiseEngineError(memFullErr);
  }
  // The handle is dereferenced only now, because resizing may have moved its block.
  std::memcpy(*c.handle + c.length, image.data(), image.size());
  c.length = SInt32(end);
  c.capacity = SInt32(GetHandleSize(c.handle));
  return noErr;
}

OSErr ReadRecordImage(const TableStructure& structure, RecordBuffer** slot, SInt32 record,
                      SInt16 table, bool lock) {
  DisposeRecordBuffer(*slot);
  *slot = nullptr;
  RecordImageCursor& c = GetEngineProcessGlobals().imageCursor;
  SInt64 size = c.handle ? GetHandleSize(c.handle) : 0;
  // The cursor's length bounds the data when it is positive and below the handle's size; otherwise
  // the whole handle counts. Length 100 in a 128-byte handle ends at 100, length 0 at 128.
  SInt64 end = c.length > 0 && c.length < size ? c.length : size;
  if (c.readPosition < 0 || c.readPosition + kRecordImageHeaderSize > end)
    return RaiseEngineError(kErrDamagedRecord);
  UInt8* image = reinterpret_cast<UInt8*>(*c.handle) + c.readPosition;
  SInt32 available = SInt32(end - c.readPosition);
  // Conversion leaves the marker reading 1, which the check below requires.
  if (platform::ReadBE16(image) == 256) {
    if (OSErr err = SwapRecordBytes(image, available, kSwapFromForeign))
      return RaiseEngineError(err);
  }
  SInt32 used = 0;
  if (OSErr err = CheckRecordImage(image, available, &used)) return RaiseEngineError(err);
  RecordBuffer* buffer = nullptr;
  if (OSErr err = DecodeRecordImage(structure, image, used, &buffer)) return RaiseEngineError(err);
  buffer->recordNumber = record;
  buffer->table = table;
  // Reached only after a successful decode, so a failed read leaves the position where it was.
  c.readPosition += used;
  if (lock && record >= 0) {
    TableState* state = GetTableState(table);
    // A lock that is not obtained does not fail the read; the caller learns of it from the table
    // state.
    bool locked = state && !state->readOnlyTable && LockRecordForProcess(table, record);
    if (state) {
      state->locked = locked;
      state->lockedElsewhere = !locked;
    }
  }
  *slot = buffer;
  return noErr;
}
