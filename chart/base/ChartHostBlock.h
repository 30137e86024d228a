// The chart module's names for the members of the host's parameter block.
//
// The module speaks of the block by the names its own code has always used
// (epTable, epText, epLong1 ...); the block itself is the plug-in host's
// HostParamBlock (framework/system/HostCallback.h, laid out in
// docs/formats/plugin-interface.md). This header is the one place that says
// which member each name is; every wrapper goes through these accessors and
// none relies on a byte offset of the block. Where one of the module's
// values carries an address or a handle it travels in the pointer-wide
// member beside the number (epLong1Address, epLong5 and epLong6 are
// pointer-wide already), so nothing is cut to 32 bits on a 64-bit host.
#pragma once

#include <cstdint>

#include "framework/system/HostCallback.h"

using EntryPointParams = HostParamBlock;

// 16-bit in/out values: a table and a field, or two counts.
inline int16_t& epTable(EntryPointParams& b) { return b.tableNumber; }
inline int16_t& epField(EntryPointParams& b) { return b.fieldNumber; }
// A 0-based record position (sign-extended; read its low 32 bits).
inline intptr_t& epPosition(EntryPointParams& b) { return b.position; }
inline uint8_t& epFlag1(EntryPointParams& b) { return b.byte8; }
inline uint8_t& epFlag2(EntryPointParams& b) { return b.byte9; }
// 256 bytes: a length-prefixed text, or a zero-terminated form name.
inline unsigned char* epText(EntryPointParams& b) { return b.text; }
inline constexpr size_t kEpTextSize = sizeof(HostParamBlock::text);
inline void*& epHandle(EntryPointParams& b) { return b.handleOrPtr; }
// The host sets it to 0 on entry; the call's status after it.
inline int16_t& epError(EntryPointParams& b) { return b.error; }
inline int32_t& epLong1(EntryPointParams& b) { return b.longs[0]; }
inline int32_t& epLong2(EntryPointParams& b) { return b.longs[1]; }
inline int32_t& epLong3(EntryPointParams& b) { return b.longs[2]; }
inline int32_t& epLong4(EntryPointParams& b) { return b.longs[3]; }
// epLong1 to epLong4 where they carry an address or a handle.
inline void*& epLong1Address(EntryPointParams& b) { return b.longAddresses[0]; }
inline void*& epLong2Address(EntryPointParams& b) { return b.longAddresses[1]; }
inline void*& epLong3Address(EntryPointParams& b) { return b.longAddresses[2]; }
inline void*& epLong4Address(EntryPointParams& b) { return b.longAddresses[3]; }
// A double for the module's calls, which are all internal.
inline double& epReal(EntryPointParams& b) { return b.real.value; }
// The three 16-bit parts of a date, in the language's order.
inline HostDate& epDate(EntryPointParams& b) { return b.date; }
// A long value, or a pointer.
inline intptr_t& epLong5(EntryPointParams& b) { return b.pointer; }
inline int16_t& epShort1(EntryPointParams& b) { return b.shortArgument; }
// 82 bytes: a zero-terminated name of at most 80 characters, or a
// length-prefixed text of at most 81.
inline unsigned char* epName(EntryPointParams& b) { return b.text2; }
inline constexpr size_t kEpNameSize = sizeof(HostParamBlock::text2);
// The program's own callers' names of up to 255 bytes, zero-terminated,
// for the selectors that read HostBlockName.
inline unsigned char* epLongName(EntryPointParams& b) { return b.name; }
inline constexpr size_t kEpLongNameSize = sizeof(HostParamBlock::name);
// The length indicator and the handle of a text, picture or BLOB value.
inline int16_t& epShort2(EntryPointParams& b) { return b.textLength; }
inline void*& epLong6(EntryPointParams& b) { return b.textPointer; }
// Set by the host: 1 for the module's (negated) calls.
inline uint8_t& epInternal(EntryPointParams& b) { return b.internalCall; }
// The criteria lines that follow; the module always passes 0.
inline int16_t& epCount(EntryPointParams& b) { return b.lineCount; }

// The value in epLong4 that asks the table and field selectors for the
// user-visible numbering and names.
inline constexpr int32_t kChartUserNumbering = 911;
