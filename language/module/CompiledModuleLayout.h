// Stored layouts of a native code module, kept as the module holds them:
// big-endian words at fixed offsets, read and written through the platform's
// byte-order accessors.
//
// The module's resources: 'MPPC' 0 holds its 64-byte header, 'MPPC' -3 the
// initial contents of its image, 'MPPC' n (n from 1) the code segment of
// routine position n, 'VART' 0 and 'VART' 1 the interprocess and process
// variable tables (40-byte records sorted by CompareCompiledNames),
// 'CRCM' 0 the optional segment order table and 'TPQ7' 0 the routine names
// shown when a call's parameters do not fit.
//
// The header (copied to the module base when the module loads; "host"
// words are filled by the host):
//   0  number of host routines at the head of the routine table (47)
//   4  number of module routines, one per code segment
//   8  module routines kept by the partial purge
//  12  records in 'VART' 1        16  size of a process area block
//  20  offset of the area base inside its block
//  24  host: handle word of 'VART' 1
//  28  records in 'VART' 0        32  size of the image block
//  36  offset of the module base inside the image block
//  40  host: handle word of 'VART' 0
//  44  host: address of the routine table
//  48  host: address of the 16-bit use counts
//  52  host: address of the host interface block
//  56  option word; bit 31: runtime checks on
// The image block is header+32 bytes and the module base lies header+36 into
// it; a process area block is header+16 bytes with its base header+20 into it.
// Blocks are always 32 bytes and 16 bytes larger than the header says, as the
// module was built to expect.
#pragma once

#include "platform/MacTypes.h"

namespace language::module {

inline constexpr ResType kModuleResourceType = 'MPPC';
inline constexpr ResType kVariableTableType = 'VART';
inline constexpr ResType kSegmentOrderType = 'CRCM';
inline constexpr ResType kRoutineNamesType = 'TPQ7';
inline constexpr SInt16 kHeaderId = 0;
inline constexpr SInt16 kImageId = -3;
inline constexpr SInt16 kInterprocessTableId = 0;
inline constexpr SInt16 kProcessTableId = 1;

inline constexpr UInt32 kCompiledHeaderBytes = 64;
enum CompiledHeaderOffset : UInt32 {
  kHostRoutineCount = 0,
  kModuleRoutineCount = 4,
  kKeptRoutineCount = 8,
  kProcessRecordCount = 12,
  kAreaBlockSize = 16,
  kAreaBaseOffset = 20,
  kProcessTableWord = 24,
  kInterprocessRecordCount = 28,
  kImageBlockSize = 32,
  kModuleBaseOffset = 36,
  kInterprocessTableWord = 40,
  kRoutineTableAddress = 44,
  kUseCountsAddress = 48,
  kHostInterfaceAddress = 52,
  kOptionWord = 56,
};
inline constexpr UInt32 kRuntimeChecksBit = 0x80000000;
inline constexpr UInt32 kImageBlockExtra = 32;
inline constexpr UInt32 kAreaBlockExtra = 16;

// The 47 runtime routines the host puts at the head of the routine table.
inline constexpr UInt32 kHostRoutineSlots = 47;

// One record of 'VART' 0 or 'VART' 1.
inline constexpr UInt32 kVariableRecordBytes = 40;
enum CompiledVariableRecordOffset : UInt32 {
  kRecordName = 0,      // length byte and up to 31 characters, folded
  kRecordOffset = 32,   // signed offset of the value from its base
  kRecordType = 36,     // low 7 bits: the value type
  kRecordTracked = 37,  // non-zero: the value has a change prefix
  kRecordExtra = 38,    // capacity of a fixed string; for arrays the word at value + 4
};
inline constexpr UInt32 kRecordNameBytes = 32;

// A tracked value's change prefix: the changed mark in bit 7 of the byte at
// value - 6, the change counter in the word at value - 4.
inline constexpr UInt32 kChangePrefixBytes = 6;
inline constexpr UInt8 kChangedMark = 0x80;
// Flag byte (value + 1) of an untracked or temporary value.
inline constexpr UInt8 kUntrackedFlag = 3;
// Bytes a module value may use from its start (type, flag, payload words at
// +2, +6 and +10); a fixed string uses 5 + its capacity.
inline constexpr UInt32 kCompiledValueBytes = 14;

// The fixed fields of a process area, from its base; the process variables
// follow at their record offsets.
enum CompiledAreaOffset : UInt32 {
  kAreaOwnHandle = 0,
  kAreaRoutineName = 4,  // address of the running routine's name, or 0
  kAreaLine = 8,
  kAreaStackReserve = 12,
  kAreaUnwinderWord = 16,
  kAreaAbortFlag = 20,
};
inline constexpr UInt32 kAreaFixedBytes = 21;
inline constexpr UInt32 kInitialStackReserve = 8192;

// Bytes below the module base that hold the real comparison tolerance (an
// 8-byte double at base - 12).
inline constexpr UInt32 kToleranceBelowBase = 12;

// The value type codes as the module stores them (the language's, plus 12).
inline constexpr UInt8 kCompiledUnfixedType = 12;
inline constexpr UInt8 kTypeMask = 0x7F;

// The running routine's name: bit 7 of the first byte is set while the name
// is in use; the length is the low 7 bits of the first byte, or, when those
// are 0, the next byte.
inline constexpr UInt8 kRoutineNameInUse = 0x80;

}  // namespace language::module
