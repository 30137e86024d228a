/*
 * Copies typed data to and from the system scrap and keeps a list of the flavour types registered
 * for reading. The list and the scrap meet in CountAvailableFlavors, which asks the scrap about
 * each registered type and stores the answers; GetAvailableFlavor later reads the stored answers
 * without asking again. A count therefore has to come first, and again whenever the scrap may have
 * changed.
 */
#include "framework/system/VScrap.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/core/VString.h"
#include "framework/system/FrameworkGlobals.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"

namespace {

constexpr SInt32 kMacRomanCharSet = 0;
constexpr SInt32 kUTF16CharSet = 2;

// Puts the handle's bytes under the type.
bool PutHandleAs(VScrap& scrap, VMemoryMgr& mgr, Handle h, OSType type) {
  // The block stays locked while PutFlavor holds a bare pointer into it, since an unlocked block
  // may move.
  void* bytes = mgr.LockHandle(h);
  const bool put = scrap.PutFlavor(type, bytes, mgr.GetHandleSize(h));
  mgr.UnlockHandle(h);
  return put;
}

}  // namespace

VScrap::~VScrap() = default;

bool VScrap::PutText(const VString& text) {
  VMemoryMgr* mgr = Framework().memoryMgr;
  Handle h = mgr ? mgr->NewEmptyHandle() : nullptr;
  if (!h) return false;
  // A text that cannot be converted is offered empty rather than not at all:
  // the two flavours are always both offered.
  if (text.ToTextBlock(h, kUTF16CharSet, false)) (void)PutHandleAs(*this, *mgr, h, 'utxt');
  if (text.ToTextBlock(h, kMacRomanCharSet, false)) (void)PutHandleAs(*this, *mgr, h, 'TEXT');
  mgr->DisposeHandle(h);
  return true;
}

VClipScrap::VClipScrap() {
  AddFlavor('TEXT');
  AddFlavor('PICT');
}

VClipScrap::~VClipScrap() = default;

SInt32 VClipScrap::CountAvailableFlavors() {
  SInt32 count = 0;
  for (auto& entry : fFlavors) {
    entry->available = HasFlavor(entry->type) ? 1 : 0;
    count += entry->available;
  }
  return count;
}

bool VClipScrap::HasFlavor(OSType type) {
  ScrapRef scrap = nullptr;
  ScrapFlavorFlags flags = 0;
  return GetCurrentScrap(&scrap) == noErr && GetScrapFlavorFlags(scrap, type, &flags) == noErr;
}

Handle VClipScrap::GetFlavorData(OSType type) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, type, &size) != noErr)
    return nullptr;
  Handle h = NewHandle(size);
  if (!h) return nullptr;
  // Locking keeps *h valid while the Scrap Manager fills the block. It is unlocked before either
  // exit, so the caller receives an unlocked handle.
  HLock(h);
  const OSStatus err = GetScrapFlavorData(scrap, type, &size, *h);
  HUnlock(h);
  if (err != noErr) {
    DisposeHandle(h);
    return nullptr;
  }
  // The framework's blocks are the Memory Manager's on this platform.
  return h;
}

SInt32 VClipScrap::GetFlavorSize(OSType type) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, type, &size) != noErr) return 0;
  return SInt32(size);
}

bool VClipScrap::PutFlavor(OSType type, const void* data, SInt32 size) {
  ScrapRef scrap = nullptr;
  return GetCurrentScrap(&scrap) == noErr &&
         PutScrapFlavor(scrap, type, kScrapFlavorMaskNone, size, data) == noErr;
}

ScrapFlavorEntry* VClipScrap::AddFlavor(OSType type) {
  for (auto& entry : fFlavors) {
    if (entry->type == type) {
      ++entry->useCount;
      return entry.get();
    }
  }
  // Entries sit behind unique_ptr, so pointers handed out earlier stay valid when the vector
  // grows.
  fFlavors.push_back(std::make_unique<ScrapFlavorEntry>(ScrapFlavorEntry{type, 1, 0}));
  return fFlavors.back().get();
}

OSType VClipScrap::GetAvailableFlavor(SInt32 n) const {
  // The && skips the decrement for absent types: with 'TEXT' absent and 'PICT' present, n = 1
  // answers 'PICT'. An n of 0 drops to -1 and so answers 0.
  for (const auto& entry : fFlavors)
    if (entry->available && --n == 0) return entry->type;
  return 0;
}
