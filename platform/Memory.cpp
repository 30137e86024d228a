// Blocks are malloc'ed with a 32-byte header in front of the bytes the caller
// sees, so the caller's bytes are 16-byte aligned and RecoverHandle and
// GetPtrSize find the header in O(1). Master pointers come from chunks that
// are never freed, so a handle's identity is stable for its whole life.
#include "platform/Memory.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

constexpr UInt32 kHandleMagic = 0x48444C21;  // 'HDL!'
constexpr UInt32 kPtrMagic = 0x50545221;     // 'PTR!'
constexpr UInt8 kGarbage = 0xDB;

// The fields take 28 bytes with 8-byte pointers, and the alignment pads them to 32. As 32 is a
// multiple of 16, the caller's bytes are aligned like the header.
struct alignas(16) BlockHeader {
  Handle master;  // nil for a pointer block
  Size size;
  Size room;  // bytes the block can hold without moving
  UInt32 magic;
  SInt8 state;
  UInt8 pad[7];
};
static_assert(sizeof(BlockHeader) == 32);

OSErr gMemErr = noErr;
GrowZoneProcPtr gGrowZone = nullptr;
// Set while the grow zone runs, so allocations it makes itself cannot call it again.
bool gInGrowZone = false;
Handle gGZSaveHnd = nullptr;  // the handle SetHandleSize is growing, for the grow zone

// Requests left until one is refused; 0 means no failure is armed.
SInt32 gFailCountdown = 0;
SInt64 gAllocationRequests = 0;
// Limit for gLiveBytes; negative means no limit.
SInt64 gBudget = -1;
bool gMoveOnResize = false;
// Sum of the blocks' room, not of their sizes, and without the headers.
SInt64 gLiveBytes = 0;
// Counts master pointers in use, so empty handles are included.
SInt32 gLiveHandles = 0;
SInt32 gLivePtrs = 0;

// Free master pointers are chained through their own slot.
Ptr* gFreeMasters = nullptr;
std::vector<Ptr*>& MasterChunks() {
  static std::vector<Ptr*> chunks;
  return chunks;
}

// Pops a master pointer off the free list, first adding a chunk of 512 when the list is empty. The
// slot is set to nil because it still holds the link to the next free one, which would otherwise
// pass for a block.
Ptr* TakeMaster() {
  if (!gFreeMasters) {
    constexpr int kChunk = 512;
    Ptr* chunk = new Ptr[kChunk];
    MasterChunks().push_back(chunk);
    for (int i = 0; i < kChunk; ++i) {
      chunk[i] = reinterpret_cast<Ptr>(gFreeMasters);
      gFreeMasters = &chunk[i];
    }
  }
  Ptr* m = gFreeMasters;
  gFreeMasters = reinterpret_cast<Ptr*>(*m);
  *m = nullptr;
  return m;
}

// The slot becomes a list link, so the handle must not be used after this.
void ReturnMaster(Ptr* m) {
  *m = reinterpret_cast<Ptr>(gFreeMasters);
  gFreeMasters = m;
}

BlockHeader* HeaderOf(Ptr p) { return reinterpret_cast<BlockHeader*>(p) - 1; }
Ptr BytesOf(BlockHeader* b) { return reinterpret_cast<Ptr>(b + 1); }

// Gives nullptr both for a nil handle and for an empty one (nil master pointer). Callers that must
// tell them apart test h themselves.
BlockHeader* HandleBlock(Handle h) {
  if (!h || !*h) return nullptr;
  BlockHeader* b = HeaderOf(*h);
  assert(b->magic == kHandleMagic && b->master == h);
  return b;
}

// Room is rounded so small growth does not move the block every time.
Size RoomFor(Size size) { return Size((SInt64(size) + 15) & ~SInt64(15)); }

// Decides whether a request for `extra` more bytes may be served, counting
// down the injected failure and checking the budget; runs the grow zone.
bool MayAllocate(SInt64 extra) {
  ++gAllocationRequests;
  // An injected failure is refused at once, without asking the grow zone, and disarms itself by
  // reaching 0. With 3 set, two requests pass and the third fails.
  if (gFailCountdown > 0 && --gFailCountdown == 0) return false;
  if (gBudget < 0 || gLiveBytes + extra <= gBudget) return true;
  if (gGrowZone && !gInGrowZone) {
    gInGrowZone = true;
    // Each call may free only part of what is needed, so it is repeated until the request fits,
    // the grow zone returns 0, or 16 calls were made.
    for (int tries = 0; tries < 16 && gLiveBytes + extra > gBudget; ++tries)
      if (gGrowZone(Size(extra)) == 0) break;
    gInGrowZone = false;
  }
  // Tested again, since the loop can end without enough room freed.
  return gLiveBytes + extra <= gBudget;
}

// Returns a block that belongs to nobody yet: the caller sets the magic, and for a handle the
// master. It leaves gMemErr alone, so the caller reports the failure too.
BlockHeader* AllocBlock(Size size, bool clear) {
  const Size room = RoomFor(size);
  if (!MayAllocate(room)) return nullptr;
  void* raw = clear ? std::calloc(1, sizeof(BlockHeader) + size_t(room))
                    : std::malloc(sizeof(BlockHeader) + size_t(room));
  if (!raw) return nullptr;
  BlockHeader* b = static_cast<BlockHeader*>(raw);
  b->master = nullptr;
  b->size = size;
  b->room = room;
  b->magic = 0;
  b->state = 0;
  gLiveBytes += room;
  return b;
}

void FreeBlock(BlockHeader* b) {
  gLiveBytes -= b->room;
  // Wiped before the free so that a stale pointer is less likely to pass for a live block.
  b->magic = 0;
  std::free(b);
}

// Sets gMemErr only on failure; success is reported at the end of the calling operation.
bool CheckSize(Size size) {
  if (size < 0) {
    gMemErr = paramErr;
    return false;
  }
  return true;
}

Handle MakeHandle(Size size, bool clear) {
  if (!CheckSize(size)) return nullptr;
  // The block comes before the master pointer, so a failure here has nothing to give back.
  BlockHeader* b = AllocBlock(size, clear);
  if (!b) {
    gMemErr = memFullErr;
    return nullptr;
  }
  Handle h = TakeMaster();
  b->master = h;
  b->magic = kHandleMagic;
  *h = BytesOf(b);
  ++gLiveHandles;
  gMemErr = noErr;
  return h;
}

// Room for a block that has to move to grow: half as much again as it had,
// so a block grown a few bytes at a time (text typed or appended character
// by character) moves a logarithmic number of times, not once per append.
Size GrowthRoom(Size oldRoom, Size newSize) {
  // Computed in 64 bits so that the sum cannot overflow. Room 64 growing to 70 bytes gives 96, as
  // half again beats the rounded 80; room 16 growing to 17 gives 32, as 24 would be less than the
  // rounded request.
  const SInt64 geometric = SInt64(oldRoom) + SInt64(oldRoom) / 2;
  const SInt64 wanted = RoomFor(newSize);
  const SInt64 room = geometric > wanted ? geometric : wanted;
  // When the geometric room would pass the 32-bit range, the block gets just what was asked for.
  return Size(room > std::numeric_limits<Size>::max() - 15 ? wanted : RoomFor(Size(room)));
}

// Moves an unlocked block to a new place, keeping `keep` bytes. A block that
// moves at every resize gets just the room it asks for: spare room would
// never be used, and grown half again each time it would compound.
bool MoveBlock(BlockHeader*& b, Size newSize, Size keep) {
  const Size newRoom =
      newSize > b->size && !gMoveOnResize ? GrowthRoom(b->room, newSize) : RoomFor(newSize);
  // Normally only the added room counts against the budget. With move-on-resize on, the full new
  // room is requested, so even a shrinking block goes through MayAllocate and can meet an injected
  // failure.
  const SInt64 extra = gMoveOnResize ? newRoom : SInt64(newRoom) - b->room;
  // This may run the grow zone while b is held, so the grow zone must leave this handle alone;
  // GZSaveHnd tells it which one that is.
  if (extra > 0 && !MayAllocate(extra)) return false;
  BlockHeader* nb = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size_t(newRoom)));
  if (!nb) return false;
  *nb = *b;
  std::memcpy(BytesOf(nb), BytesOf(b), size_t(keep));
  // The header was copied whole, so master, magic and state flags carry over and only the two
  // sizes change.
  nb->size = newSize;
  nb->room = newRoom;
  gLiveBytes += newRoom - b->room;
  // Overwrites the old bytes so that code still using a pointer from before the move reads garbage
  // instead of plausible data.
  std::memset(BytesOf(b), kGarbage, size_t(b->room));
  b->magic = 0;
  std::free(b);
  // b is a reference, so the caller's pointer follows the block; the master pointer is then
  // updated, which keeps the handle itself valid.
  b = nb;
  *b->master = BytesOf(b);
  return true;
}

}  // namespace

OSErr MemError() { return gMemErr; }

void platform::SetMemError(OSErr err) { gMemErr = err; }

Handle NewHandle(Size byteCount) { return MakeHandle(byteCount, false); }
Handle NewHandleClear(Size byteCount) { return MakeHandle(byteCount, true); }

Handle TempNewHandle(Size byteCount, OSErr* resultCode) {
  Handle h = NewHandle(byteCount);
  if (resultCode) *resultCode = gMemErr;
  return h;
}

void TempHLock(Handle h, OSErr* resultCode) {
  HLock(h);
  if (resultCode) *resultCode = MemError();
}

void TempHUnlock(Handle h, OSErr* resultCode) {
  HUnlock(h);
  if (resultCode) *resultCode = MemError();
}

void TempDisposeHandle(Handle h, OSErr* resultCode) {
  DisposeHandle(h);
  if (resultCode) *resultCode = MemError();
}

// A handle with no block: it has size 0 and no state flags, and SetHandleSize refuses it.
// ReallocateHandle gives it a block.
Handle NewEmptyHandle() {
  Handle h = TakeMaster();
  ++gLiveHandles;
  gMemErr = noErr;
  return h;
}

void DisposeHandle(Handle h) {
  if (!h) {
    gMemErr = nilHandleErr;
    return;
  }
  // An empty handle has no block to free, but its master pointer still goes back.
  if (BlockHeader* b = HandleBlock(h)) FreeBlock(b);
  ReturnMaster(h);
  --gLiveHandles;
  gMemErr = noErr;
}

// Nil and empty handles both answer 0; only MemError tells them apart.
Size GetHandleSize(Handle h) {
  if (!h) {
    gMemErr = nilHandleErr;
    return 0;
  }
  BlockHeader* b = HandleBlock(h);
  gMemErr = noErr;
  return b ? b->size : 0;
}

// Changes the size in place while it fits the room, and otherwise moves the block. Shrinking keeps
// the room, so growing back needs no allocation. Bytes gained by growing are not cleared.
void SetHandleSize(Handle h, Size newSize) {
  if (!CheckSize(newSize)) return;
  BlockHeader* b = HandleBlock(h);
  if (!b) {
    gMemErr = nilHandleErr;
    return;
  }
  const bool locked = (b->state & kHandleLockedMask) != 0;
  // Restores the previous handle on every return, so a resize made from inside the grow zone does
  // not lose the outer one.
  struct SaveHandle {
    explicit SaveHandle(Handle h) : previous(gGZSaveHnd) { gGZSaveHnd = h; }
    ~SaveHandle() { gGZSaveHnd = previous; }
    Handle previous;
  } save(h);
  if (gMoveOnResize && !locked) {
    if (!MoveBlock(b, newSize, newSize < b->size ? newSize : b->size)) {
      gMemErr = memFullErr;
      return;
    }
  } else if (newSize > b->room) {
    // A locked block may grow within its room but never move: 20 bytes have room for 32, so 32
    // succeeds and 33 gives memFullErr.
    if (locked || !MoveBlock(b, newSize, b->size)) {
      gMemErr = memFullErr;
      return;
    }
  } else {
    b->size = newSize;
  }
  gMemErr = noErr;
}

// Replaces the block without keeping its contents or state flags.
void ReallocateHandle(Handle h, Size byteCount) {
  if (!h) {
    gMemErr = nilHandleErr;
    return;
  }
  if (!CheckSize(byteCount)) return;
  if (BlockHeader* old = HandleBlock(h)) {
    if (old->state & kHandleLockedMask) {
      gMemErr = memLockedErr;
      return;
    }
    // Freed before the new block is requested, so its room counts as available. If that request
    // fails, the handle stays valid but empty.
    FreeBlock(old);
    *h = nullptr;
  }
  BlockHeader* b = AllocBlock(byteCount, false);
  if (!b) {
    gMemErr = memFullErr;
    return;
  }
  b->master = h;
  b->magic = kHandleMagic;
  *h = BytesOf(b);
  gMemErr = noErr;
}

// Frees the block but keeps the master pointer, so the handle can be filled again by
// ReallocateHandle.
void EmptyHandle(Handle h) {
  if (!h) {
    gMemErr = nilHandleErr;
    return;
  }
  if (BlockHeader* b = HandleBlock(h)) {
    if (b->state & kHandleLockedMask) {
      gMemErr = memLockedErr;
      return;
    }
    FreeBlock(b);
    *h = nullptr;
  }
  gMemErr = noErr;
}

// p must be the first byte of a block, as the header is read from just in front of it. A pointer
// block has another magic and gives memWZErr.
Handle RecoverHandle(Ptr p) {
  if (!p) {
    gMemErr = nilHandleErr;
    return nullptr;
  }
  BlockHeader* b = HeaderOf(p);
  if (b->magic != kHandleMagic) {
    gMemErr = memWZErr;
    return nullptr;
  }
  gMemErr = noErr;
  return b->master;
}

namespace {
void ChangeState(Handle h, SInt8 set, SInt8 clear) {
  BlockHeader* b = HandleBlock(h);
  if (!b) {
    // State lives in the block's header, so on an empty handle the change is dropped without an
    // error.
    gMemErr = h ? noErr : nilHandleErr;
    return;
  }
  b->state = SInt8((b->state & ~clear) | set);
  gMemErr = noErr;
}
}  // namespace

void HLock(Handle h) { ChangeState(h, kHandleLockedMask, 0); }
void HUnlock(Handle h) { ChangeState(h, 0, kHandleLockedMask); }
bool IsHandleLocked(Handle h) {
  BlockHeader* b = HandleBlock(h);
  return b && (b->state & kHandleLockedMask);
}
void HPurge(Handle h) { ChangeState(h, kHandlePurgeableMask, 0); }
void HNoPurge(Handle h) { ChangeState(h, 0, kHandlePurgeableMask); }
void HSetRBit(Handle h) { ChangeState(h, kHandleIsResourceMask, 0); }
void HClrRBit(Handle h) { ChangeState(h, 0, kHandleIsResourceMask); }

SInt8 HGetState(Handle h) {
  BlockHeader* b = HandleBlock(h);
  gMemErr = h ? noErr : nilHandleErr;
  return b ? b->state : 0;
}

// Replaces all flags at once, which lets a caller put back what HGetState returned.
void HSetState(Handle h, SInt8 flags) {
  BlockHeader* b = HandleBlock(h);
  if (b) b->state = flags;
  gMemErr = h ? noErr : nilHandleErr;
}

void MoveHHi(Handle h) { gMemErr = h ? noErr : nilHandleErr; }
void HLockHi(Handle h) { HLock(h); }

// Puts a copy in place of the caller's handle. The source is not disposed, and on failure *h still
// names it. The copy starts with no state flags, and an empty source yields a block of size 0.
OSErr HandToHand(Handle* h) {
  if (!h || !*h) return gMemErr = nilHandleErr;
  Handle src = *h;
  const Size size = GetHandleSize(src);
  Handle copy = NewHandle(size);
  if (!copy) return gMemErr;
  if (*src) std::memcpy(*copy, *src, size_t(size));
  *h = copy;
  return gMemErr = noErr;
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size) {
  if (!dstHndl) return gMemErr = paramErr;
  *dstHndl = nullptr;
  Handle h = NewHandle(size);
  if (!h) return gMemErr;
  if (size) std::memcpy(*h, srcPtr, size_t(size));
  *dstHndl = h;
  return gMemErr = noErr;
}

OSErr PtrToXHand(const void* srcPtr, Handle dstHndl, Size size) {
  if (!dstHndl) return gMemErr = nilHandleErr;
  // SetHandleSize refuses an empty handle, so that case needs ReallocateHandle.
  if (!*dstHndl)
    ReallocateHandle(dstHndl, size);
  else
    SetHandleSize(dstHndl, size);
  // Both calls set gMemErr on every path, so no older error can be seen here.
  if (gMemErr) return gMemErr;
  if (size) std::memmove(*dstHndl, srcPtr, size_t(size));
  return gMemErr = noErr;
}

OSErr PtrAndHand(const void* ptr1, Handle hand, Size size) {
  if (!hand || !*hand) return gMemErr = nilHandleErr;
  if (size < 0) return gMemErr = paramErr;
  const Size old = GetHandleSize(hand);
  // Added in 64 bits: 2,147,483,000 + 1,000 would overflow a Size.
  if (SInt64(old) + size > std::numeric_limits<Size>::max()) return gMemErr = memFullErr;
  // The source may lie inside the handle itself, which the resize can move.
  std::vector<char> copy(static_cast<const char*>(ptr1), static_cast<const char*>(ptr1) + size);
  SetHandleSize(hand, old + size);
  if (gMemErr) return gMemErr;
  if (size) std::memcpy(*hand + old, copy.data(), size_t(size));
  return gMemErr = noErr;
}

OSErr HandAndHand(Handle aHndl, Handle bHndl) {
  if (!aHndl || !*aHndl) return gMemErr = nilHandleErr;
  // aHndl and bHndl may be the same handle, because PtrAndHand copies the source before it
  // resizes.
  return PtrAndHand(*aHndl, bHndl, GetHandleSize(aHndl));
}

namespace {
Ptr MakePtr(Size size, bool clear) {
  if (!CheckSize(size)) return nullptr;
  BlockHeader* b = AllocBlock(size, clear);
  if (!b) {
    gMemErr = memFullErr;
    return nullptr;
  }
  b->magic = kPtrMagic;
  ++gLivePtrs;
  gMemErr = noErr;
  return BytesOf(b);
}

BlockHeader* PtrBlock(Ptr p) {
  if (!p) return nullptr;
  BlockHeader* b = HeaderOf(p);
  assert(b->magic == kPtrMagic);
  return b;
}
}  // namespace

Ptr NewPtr(Size byteCount) { return MakePtr(byteCount, false); }
Ptr NewPtrClear(Size byteCount) { return MakePtr(byteCount, true); }

// Nil is accepted and leaves noErr, unlike DisposeHandle.
void DisposePtr(Ptr p) {
  if (BlockHeader* b = PtrBlock(p)) {
    FreeBlock(b);
    --gLivePtrs;
  }
  gMemErr = noErr;
}

Size GetPtrSize(Ptr p) {
  BlockHeader* b = PtrBlock(p);
  gMemErr = b ? noErr : nilHandleErr;
  return b ? b->size : 0;
}

void SetPtrSize(Ptr p, Size newSize) {
  if (!CheckSize(newSize)) return;
  BlockHeader* b = PtrBlock(p);
  if (!b) {
    gMemErr = nilHandleErr;
    return;
  }
  // The caller holds the address itself, so a pointer block cannot move; it grows only into the
  // rounding of its room.
  if (newSize > b->room) {
    gMemErr = memFullErr;
    return;
  }
  b->size = newSize;
  gMemErr = noErr;
}

void BlockMove(const void* srcPtr, void* destPtr, Size byteCount) {
  if (byteCount > 0) std::memmove(destPtr, srcPtr, size_t(byteCount));
}
void BlockMoveData(const void* srcPtr, void* destPtr, Size byteCount) {
  BlockMove(srcPtr, destPtr, byteCount);
}
void BlockZero(void* destPtr, Size byteCount) {
  if (byteCount > 0) std::memset(destPtr, 0, size_t(byteCount));
}

SInt32 FreeMem() {
  constexpr SInt64 kPlenty = 256 * 1024 * 1024;
  // Without a budget a fixed 256 MB is reported; with live blocks above the budget the answer is
  // 0, not negative.
  const SInt64 free = gBudget < 0 ? kPlenty : gBudget - gLiveBytes;
  return SInt32(free < 0 ? 0 : free);
}
SInt32 MaxBlock() { return FreeMem(); }
SInt32 TempFreeMem() { return FreeMem(); }
void CompactMem(Size) { gMemErr = noErr; }
void PurgeMem(Size) { gMemErr = noErr; }
void SetGrowZone(GrowZoneProcPtr growZone) { gGrowZone = growZone; }

Handle GZSaveHnd() { return gGZSaveHnd; }

namespace platform {

// Shares the request count and the injected failure with the blocks, but not the budget or the
// live counters. Failure throws instead of setting gMemErr.
void* NewObjectMemory(std::size_t size) {
  ++gAllocationRequests;
  if (gFailCountdown > 0 && --gFailCountdown == 0) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a failure.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  return p;
}

void DisposeObjectMemory(void* p) noexcept { std::free(p); }

// Counts as a request and can use up the injected failure, but allocates nothing.
bool MayServeAllocation() {
  ++gAllocationRequests;
  return !(gFailCountdown > 0 && --gFailCountdown == 0);
}

}  // namespace platform

namespace platform::sim {

// 1 refuses the very next request; 0 or less disarms.
void FailAllocationAfter(SInt32 n) { gFailCountdown = n < 0 ? 0 : n; }
void SetMemoryBudget(SInt64 bytes) { gBudget = bytes < 0 ? -1 : bytes; }
void SetMoveOnResize(bool on) { gMoveOnResize = on; }
SInt64 AllocationRequests() { return gAllocationRequests; }
SInt64 LiveBlockBytes() { return gLiveBytes; }
SInt32 LiveHandleCount() { return gLiveHandles; }
SInt32 LivePtrCount() { return gLivePtrs; }
// The live counters stay, since they describe blocks that still exist.
void ResetMemoryHooks() {
  gFailCountdown = 0;
  gAllocationRequests = 0;
  gBudget = -1;
  gMoveOnResize = false;
  gGrowZone = nullptr;
  gMemErr = noErr;
}

}  // namespace platform::sim
