// Handles and memory for the chart module: every part of the module and the
// chart engine allocates, locks, resizes, copies and frees its blocks here.
//
// The defining trait is tolerance: lock, unlock, copy and dispose silently
// ignore handles that are not usable (nil, an odd address, an odd master
// pointer), so callers can pass record fields that were never filled. A
// purged handle (nil master pointer) is usable by this rule; code that
// touches the data checks the master pointer itself. The module's own
// allocators hand out blocks cleared and locked, and a resize leaves the
// block locked whatever its state before, so master pointers stay valid.
//
// The freeing routines take the caller's variable and clear it, so a handle
// freed once is never freed again through the same reference.
#pragma once

#include "framework/system/HostCallback.h"
#include "platform/MacTypes.h"

// The usability rule above.
bool ChartIsUsableHandle(Handle h);
template <class T>
bool ChartIsUsableHandle(T** h) {
  return ChartIsUsableHandle(reinterpret_cast<Handle>(h));
}

void ChartHLock(Handle h);
void ChartHUnlock(Handle h);

// NewHandleClear of that size, locked; nil when memory is short (MemError).
Handle ChartNewLockedHandle(Size size);

// Resizes a usable handle and leaves it locked; callers read MemError. On
// failure the block keeps its old size and contents.
void ChartSetHandleSize(Handle h, Size newSize);

// Unlocks and frees a usable handle (a resource is released, not disposed)
// and sets *h to nil; nil and unusable handles are left as they are.
void ChartDisposeHandle(Handle* h);
template <class T>
void ChartDisposeHandle(T*** h) {
  ChartDisposeHandle(reinterpret_cast<Handle*>(h));
}

// *h becomes a copy of itself; nilHandleErr (-109) and *h untouched when it
// is not usable.
[[nodiscard]] OSErr ChartHandToHand(Handle* h);
// *out = h, then a copy of it when usable (nil when the copy fails); an
// unusable handle is passed through with 0.
[[nodiscard]] OSErr ChartDuplicateHandle(Handle h, Handle* out);
// nil gives nil and 0; otherwise a copy as ChartHandToHand, nil on error.
[[nodiscard]] OSErr ChartCopyHandleOrNil(Handle h, Handle* out);
// Resizes; bytes added are cleared. nil or an unchanged size: 0, nothing done.
[[nodiscard]] OSErr ChartResizeHandleClear(Handle h, Size newSize);
// Opens count bytes at offset (the gap keeps what the resize left there).
[[nodiscard]] OSErr ChartHandleInsert(Size offset, Size count, Handle h);
// Removes count bytes at offset.
[[nodiscard]] OSErr ChartHandleDelete(Size offset, Size count, Handle h);

// The method-parameter handle of the host's method call (selector 118):
// n + 1 entries, entry 0 the result (its type byte 5, undefined), entries
// 1..n the parameters. Each entry is the host's value image
// (framework/system/HostCallback.h, docs/formats/plugin-interface.md): a
// type byte, a byte the host clears, then the value's fields. The image is
// the host's layout, not a 260-byte record of the module's own, so that the
// host reads the values where it keeps them.
inline constexpr Size kChartMethodParamSize = Size(sizeof(HostValueImage));
[[nodiscard]] OSErr ChartNewMethodParams(SInt16 count, Handle* out);
// The address of entry i; i is not checked (the caller made the handle).
Ptr ChartMethodParam(SInt16 index, Handle* params);
HostValueImage* ChartMethodParamValue(SInt16 index, Handle* params);

// BlockMove only when both pointers are non-nil and length > 0.
void ChartBlockMove(const void* source, void* destination, Size length);
void ChartZeroBytes(void* address, Size length);
bool ChartEqualBytes(const void* a, const void* b, Size length);
// DisposePtr and nil when *p is non-nil.
void ChartDisposePtrField(Ptr* p);

// Bits and integers.
SInt32 ChartAbsLong(SInt32 n);  // the most negative value stays as it is
void ChartSetBit(UInt32* word, SInt16 bit);
void ChartClearBit(UInt32* word, SInt16 bit);
bool ChartTestBit(UInt32 word, SInt16 bit);
void ChartSetBit16(UInt16* word, SInt16 bit);
