// The Memory Manager the program was written for: relocatable blocks reached
// through handles (a pointer to a master pointer, so the handle stays valid
// while the block moves) and fixed blocks reached through pointers.
//
// Rules the callers rely on:
// - Every call leaves its result in MemError(): noErr or a negative code.
// - A block moves only when a resize needs room, never on its own; a locked
//   block never moves, so growing it beyond its room fails with memFullErr.
//   A block that moves to grow gets spare room (half its old room again), so
//   growing by small steps is amortised; GetHandleSize stays exact.
// - A failed resize keeps the old size and contents.
// - Sizes are signed 32-bit; 0 is valid, a negative size fails with paramErr.
//
// Linux never fails an allocation (overcommit), so the low-memory paths could
// not be tested; the sim hooks at the end make them fail on purpose and make
// blocks move on every resize so stale addresses show up.
#pragma once

#include "platform/MacTypes.h"

// Bits of the state byte of a relocatable block (HGetState).
enum : SInt8 {
  kHandleLockedMask = SInt8(0x80),
  kHandlePurgeableMask = 0x40,
  kHandleIsResourceMask = 0x20,
};

using GrowZoneProcPtr = SInt32 (*)(Size bytesNeeded);

OSErr MemError();

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
Handle TempNewHandle(Size byteCount, OSErr* resultCode);
// Temporary memory comes from the same handles and budget as the rest: its
// lock, unlock and free are the ordinary ones, each answering MemError's code.
void TempHLock(Handle h, OSErr* resultCode);
void TempHUnlock(Handle h, OSErr* resultCode);
void TempDisposeHandle(Handle h, OSErr* resultCode);
// A handle whose master pointer is nil: no block until ReallocateHandle.
Handle NewEmptyHandle();
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
// May move an unlocked block. On failure the block keeps its size and bytes.
void SetHandleSize(Handle h, Size newSize);
// Gives an empty (or purged) handle a new block of byteCount bytes.
void ReallocateHandle(Handle h, Size byteCount);
// Frees the block but keeps the handle, its master pointer then nil.
void EmptyHandle(Handle h);
Handle RecoverHandle(Ptr p);

void HLock(Handle h);
void HUnlock(Handle h);
bool IsHandleLocked(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
void HSetRBit(Handle h);
void HClrRBit(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
void MoveHHi(Handle h);
void HLockHi(Handle h);

// *h becomes a new handle holding a copy of the old one's bytes.
OSErr HandToHand(Handle* h);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size);
// Copies size bytes into an existing handle, resizing it.
OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, Size size);
// Appends the bytes of aHndl (or of ptr1) to bHndl / hand.
OSErr HandAndHand(Handle aHndl, Handle bHndl);
OSErr PtrAndHand(const void* ptr1, Handle hand, Size size);

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);
// A fixed block never moves: it grows only within the room it already has.
void SetPtrSize(Ptr p, Size newSize);

// Overlap-safe copies.
void BlockMove(const void* srcPtr, void* destPtr, Size byteCount);
void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount);
void BlockZero(void* destPtr, Size byteCount);

// Free memory as the budget sees it (a large figure when no budget is set).
SInt32 FreeMem();
SInt32 MaxBlock();
SInt32 TempFreeMem();
void CompactMem(Size cbNeeded);
void PurgeMem(Size cbNeeded);
// Called with the bytes needed when an allocation fails; a non-zero answer
// means it freed something and the allocation is tried again.
void SetGrowZone(GrowZoneProcPtr growZone);
// The handle SetHandleSize is growing while the grow zone runs (else null):
// a grow zone must not free it.
Handle GZSaveHnd();

namespace platform {
// Puts back the MemError of the process that runs next (the process switch
// keeps one per process, see platform/ProcessGlobals.h).
void SetMemError(OSErr err);

// The program-wide allocator behind object creation (the framework's
// operator new, list nodes, string buffers). Unlike the block calls above it
// never answers null: a request the hooks below refuse, or that the C library
// cannot serve, raises std::bad_alloc. The failure hook counts these requests
// with the others, so out-of-memory paths of object creation can be tested.
void* NewObjectMemory(std::size_t size);
// Frees memory from NewObjectMemory; null is ignored.
void DisposeObjectMemory(void* p) noexcept;

// For an allocator that serves blocks from memory of its own (the engine's
// cache pool): counts one request against sim::FailAllocationAfter, as the
// calls above do, and answers false when that request must fail.
bool MayServeAllocation();

}  // namespace platform

namespace platform::sim {

// Fails the nth request for new memory from now on (1 = the next one):
// allocations of handles and pointers, growing resizes, object memory
// (NewObjectMemory) and the requests of allocators that ask
// MayServeAllocation. 0 turns it off.
void FailAllocationAfter(SInt32 n);
// Caps the bytes held by live blocks; requests beyond it fail. Negative = no cap.
void SetMemoryBudget(SInt64 bytes);
// Moves every unlocked block at every resize (even shrinking) and fills the
// old place with garbage, so addresses kept across a resize are caught.
void SetMoveOnResize(bool on);
// Requests for new memory counted so far (those FailAllocationAfter counts),
// failed ones included; ResetMemoryHooks sets it back to 0.
SInt64 AllocationRequests();
SInt64 LiveBlockBytes();
SInt32 LiveHandleCount();
SInt32 LivePtrCount();
// Restores the defaults: no failure, no budget, no moving, no grow zone.
void ResetMemoryHooks();

}  // namespace platform::sim
