// The byte layout of a pseudo-resource file: the structure file's own small
// file system of typed resources inside its data fork (docs/formats/
// structure-file.md describes it byte by byte). Every constant a reader or a
// writer of the format needs is here, so the file object and the tests share
// one definition.
#pragma once

#include "platform/MacTypes.h"

namespace pseudores {

// Version tags 'DDUU'..'DDUY'; new files get 'DDUX'. A foreign (little-endian)
// file shows the tag byte-reversed.
constexpr OSType kTagFirst = 'DDUU';
constexpr OSType kTagLast = 'DDUY';
constexpr OSType kTagNew = 'DDUX';
constexpr OSType kMagic = 'Mgic';

// Header: seven 32-bit fields and 8 reserved bytes in the first 64 bytes.
constexpr SInt32 kHeaderSize = 36;
constexpr SInt32 kHeaderBlockSize = 64;
constexpr SInt32 kHeaderTag = 0;
constexpr SInt32 kHeaderTotalSize = 4;
constexpr SInt32 kHeaderTypeListOffset = 8;
constexpr SInt32 kHeaderMapTableOffset = 12;
constexpr SInt32 kHeaderTypeListLength = 16;
constexpr SInt32 kHeaderFlags = 20;
constexpr SInt32 kHeaderMagic = 24;
constexpr UInt32 kFlagOpenForWriting = 0x1;

// Allocation: 64-byte units, 4,096 units (one 512-byte page) per 256 KB.
constexpr SInt32 kUnitSize = 64;
constexpr SInt32 kMapPageSize = 512;
constexpr SInt32 kUnitsPerPage = kMapPageSize * 8;
constexpr SInt32 kBytesPerPage = kUnitsPerPage * kUnitSize;  // 262,144
constexpr SInt32 kMapPageAlignment = 512;

// The map table starts in the area 64..4,159 (1,024 entries) and moves once
// to a 32 KB area when it reaches kMapTableMoveEntries entries.
constexpr SInt32 kInitialMapTableOffset = 64;
constexpr SInt32 kInitialMapTableRoom = 4096;
constexpr SInt32 kMapTableMoveEntries = 1023;
constexpr SInt32 kMovedMapTableSize = 32768;

// The type list's extent is its length rounded up to 1,024.
constexpr SInt32 kTypeListExtentUnit = 1024;
constexpr SInt32 kTypeRecordHeadSize = 6;  // int16 count + 4-byte type
constexpr SInt32 kEntrySize = 20;
constexpr SInt32 kOldEntrySize = 16;  // the previous generation, without the stamp

// Entry fields (offsets inside the 20-byte entry).
constexpr SInt32 kEntryDataRef = 0;
constexpr SInt32 kEntryAddress = 4;
constexpr SInt32 kEntryLength = 8;
constexpr SInt32 kEntryAttributes = 12;
constexpr SInt32 kEntryId = 14;
constexpr SInt32 kEntryStamp = 16;

// Attribute bits; the low 10 bits hold the process number of an edit lock.
enum : UInt16 {
  kAttrLocked = 0x8000,
  kAttrPurgeable = 0x4000,
  kAttrChanged = 0x2000,
  kAttrFetched = 0x1000,
  kAttrScrambled = 0x0800,
  kAttrKeyVariant = 0x0400,
  kAttrLockMask = 0x03FF,
  // Only these survive a read of the type list.
  kAttrStoredMask = kAttrChanged | kAttrScrambled | kAttrKeyVariant,
};

// Data block: marker "DF", type, id, then the data.
constexpr UInt16 kBlockMarker = 0x4446;
constexpr SInt32 kBlockHeaderSize = 8;

// A new file: header, map table at 64, map page 0 at 4,160, type list at
// 4,672, 5,696 bytes in all (units 0..88 in use).
constexpr SInt32 kNewMapPageOffset = 4160;
constexpr SInt32 kNewTypeListOffset = 4672;
constexpr SInt32 kNewTotalSize = 5696;

// Names of resources: resource 'NAM#' 128 of the same file; 34-byte records
// of an int16 id and a 32-byte Pascal string of at most 31 characters.
constexpr ResType kNameListType = 'NAM#';
constexpr SInt16 kNameListId = 128;
constexpr SInt32 kNameRecordSize = 34;
constexpr SInt32 kMaxNameLength = 31;

// What GetIndType answers for an index out of range (the characters "????").
constexpr ResType kUnknownType = 0x3F3F3F3F;

// The stamp that stands for "unknown"; replaced by the open time when read.
constexpr SInt32 kUnknownStamp = -1;

}  // namespace pseudores

// Result codes of the pseudo-resource calls, left in PseudoResError().
enum : OSErr {
  kPseudoResNotAFileErr = -1,      // not a pseudo-resource file (or a damaged header)
  kPseudoResTypeListErr = -2,      // the type list could not be read (or is damaged)
  kPseudoResNotAResourceErr = -3,  // the handle is no resource of the file
  kPseudoResNoFileErr = -4,        // no such file, or the file is not open
  kPseudoResNotFoundErr = -5,      // no such resource
  kPseudoResTypeFullErr = -6,      // every id 1..32,767 of the type is taken
  kPseudoResOverlapErr = -7,       // the allocation check found two blocks on one unit
  // Another process holds the editing lock of the resource: the change was
  // not recorded. The same code reports that lock on the structure elsewhere.
  kPseudoResLockedByOtherErr = -9980,
};
