// The stored record image: how a record is laid out in the data file, in the
// record cache and on the wire (byte for byte as held; big-endian).
//
//   +0  int16   1 (reads 256 when the image is in the other byte order)
//   +2  uint16  length of the fixed value area
//   +4  int16   field count
//   +6  byte    1 when the record has text, picture or BLOB fields
//   +7  byte    1 when the record has subtable fields
//   +8  4 bytes per field: type, flag, uint16 offset
//   then the fixed value area, then the tail.
//
// A fixed value (alpha, real, date, boolean, integer, longint, time, 8-byte
// integer) sits at its offset in the fixed area: alpha as a length byte and
// the declared length (at most 80), real as a 10-byte extended, date as three
// int16 (day, month, year), boolean and integer as int16, longint and time as
// int32, 8-byte integer as int64. The other fields (text, picture, BLOB,
// subtable) have the flag kTailValue and as offset their ordinal in the
// tail, which holds them in field order: a large value as int32 length and
// its bytes, a subtable as int32 count and per subrecord an int32 length and
// its image. Large values never push a 16-bit offset past its range, however
// big they grow.
//
// Every stored record is preceded by the 14-byte RecordHeader:
//   +0 int16 tag (the data file's, its byte-swapped form, or 0x5555)
//   +2 int16 checksum: XorWords16 of the image
//   +4 int32 record number, +8 int16 table (a record read at a wrong address
//      is caught by them)
//   +10 int32 image length
#pragma once

#include <vector>

// The record tags (DataFileRecordTag, IsRecordTagValid) belong to the data file.
#include "engine/data/DataFile.h"
#include "platform/MacTypes.h"

constexpr SInt32 kRecordImageHeaderSize = 8;
constexpr SInt32 kRecordDirectoryEntrySize = 4;
constexpr SInt32 kRecordHeaderSize = 14;
// A cached record: 6-byte prefix (int16 flags and purge level, int32 size), then the image.
constexpr SInt32 kStoredDataPrefixSize = 6;
// Subtables nest at most this deep in an image; deeper is damage.
constexpr SInt32 kMaxImageDepth = 16;

enum : SInt32 {
  kImgMarker = 0,
  kImgFixedLength = 2,
  kImgFieldCount = 4,
  kImgHasLarge = 6,
  kImgHasSubrecords = 7,
};
// Directory entry flag: the value lives in the tail; the offset is its ordinal.
constexpr UInt8 kTailValue = 0x01;

// The first word of an image written in the other byte order (1 swapped).
constexpr UInt16 kForeignImageMarker = 256;

// Byte-order directions of SwapRecordBytes.
enum SwapDirection : SInt16 {
  kSwapFromForeign = 0,  // image read in the other order: counts are read after conversion
  kSwapToForeign = 1,    // image about to be sent in the other order: counts read before
};

// Converts an image between the two byte orders in place: header words,
// directory, each value by its type, subrecords recursively. noErr, or
// -10502 when the walk would pass length (bytes before that point converted).
[[nodiscard]] OSErr SwapRecordBytes(void* image, SInt32 length, SInt16 direction);

// Walks an image and checks every offset, length and count against length.
// noErr or -10502; *imageLength (when not null) receives the bytes the image
// takes, which may be less than length.
[[nodiscard]] OSErr CheckRecordImage(const UInt8* image, SInt32 length,
                                     SInt32* imageLength = nullptr);

// Checksum of an image of any length (XorWords16 over its even prefix).
UInt16 RecordImageChecksum(const UInt8* image, SInt32 length);

struct RecordHeader {
  UInt16 tag = 0;
  UInt16 checksum = 0;
  SInt32 record = 0;
  SInt16 table = 0;
  SInt32 length = 0;
};
void WriteRecordHeader(UInt8* dest, const RecordHeader& header);
RecordHeader ReadRecordHeader(const UInt8* source);
