// Record images through the process's RecordImageCursor: the client/server
// requests and the log write a buffer's image into the cursor's handle and
// build buffers from images received there.
#pragma once

#include "platform/MacTypes.h"

class RecordBuffer;
class TableStructure;

// Modes of ConvertRecordToStructure.
enum : SInt16 {
  kImageSizeOnly = -2,  // the image's size
  kStoredSize = 0,      // the size it takes in the data file (image + header)
};
// The image size of a buffer (mode -2) or its stored size (mode 0); -1 for
// another mode or an image too large to store.
SInt32 ConvertRecordToStructure(const TableStructure& structure, const RecordBuffer& buffer,
                                SInt16 table, SInt16 mode);
// Appends the buffer's image to the cursor's handle at its write position,
// growing the handle; the position and capacity follow. -108 when memory runs out.
[[nodiscard]] OSErr MapOldRecordLayout(const TableStructure& structure, const RecordBuffer& buffer,
                                       SInt16 table, SInt16 option, SInt32 record);
// Builds a buffer from the image at the cursor's read position (converted
// in place first when its first word reads 256: an image in the other byte
// order) and moves the read position past it. On failure *slot is null and
// the engine error raised (-10502 for a damaged image).
[[nodiscard]] OSErr ReadRecordImage(const TableStructure& structure, RecordBuffer** slot,
                                    SInt32 record, SInt16 table, bool lock);
// The same operation under the callers' other names.
[[nodiscard]] inline OSErr ReadRecordFromImage(const TableStructure& s, RecordBuffer** slot,
                                               SInt32 record, SInt16 table, bool lock) {
  return ReadRecordImage(s, slot, record, table, lock);
}
[[nodiscard]] inline OSErr LoadRecordImage(const TableStructure& s, RecordBuffer** slot,
                                           SInt32 record, SInt16 table, bool lock) {
  return ReadRecordImage(s, slot, record, table, lock);
}
