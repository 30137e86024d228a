// VMemoryMgr: the framework memory manager, through which the framework makes,
// resizes, locks and frees its relocatable blocks (handles) and fixed blocks.
//
// One instance of VMemoryMgr_Mac exists while the framework runs
// (Framework().memoryMgr, made by InitFramework). Block makers answer null and
// resizing answers false when memory is short; nothing records an error, so
// GetLastError stays 0. The virtual table keeps its 25 slots in the order
// below (destructors first): plug-ins receive the manager through the host
// entry point and call it by slot.
#pragma once

#include "platform/MacTypes.h"

class VMemoryMgr {
 public:
  VMemoryMgr() = default;
  virtual ~VMemoryMgr();

  // A new block of 0 bytes (NewHandle(0, 0)).
  virtual Handle NewEmptyHandle();
  // A new block holding a copy of size bytes at data; null when there is no room.
  virtual Handle NewHandleFromData(const void* data, SInt32 size) = 0;
  // A new block holding a copy of the block's bytes; null when there is no room.
  virtual Handle CopyHandle(Handle block) = 0;
  // A new block of size bytes, contents undefined; kind tells the block's use
  // (0 default, 32 UTF-16 text, 64 value-array elements) and may be ignored.
  virtual Handle NewHandle(SInt32 size, SInt32 kind) = 0;
  // Nothing calls it; answers 0.
  virtual SInt32 ReservedQuery();
  // As NewHandle, filled with zero bytes.
  virtual Handle NewHandleClear(SInt32 size, SInt32 kind) = 0;
  virtual void DisposeHandle(Handle block) = 0;
  // Locks the block and answers the address of its bytes, valid until unlocked.
  virtual void* LockHandle(Handle block) = 0;
  virtual void UnlockHandle(Handle block) = 0;
  virtual SInt32 GetHandleSize(Handle block) = 0;
  // Resizes the block (it may move unless locked); true when it has exactly
  // the requested size afterwards. On failure size and contents are kept.
  virtual bool SetHandleSize(Handle block, SInt32 size) = 0;
  // As SetHandleSize; bytes added by growing are zero-filled.
  virtual bool SetHandleSizeClear(Handle block, UInt32 size) = 0;
  virtual bool IsHandleLocked(Handle block) = 0;
  // Unlocks the block and answers it, for a system call that takes a native handle.
  virtual Handle ToSystemHandle(Handle block, bool fromSystem) = 0;
  // Answers a native handle as a framework block.
  virtual Handle FromSystemHandle(Handle block, bool fromSystem) = 0;
  // A new pointer block holding a copy of the block's bytes; null when no room.
  virtual void* NewPtrFromHandle(Handle block) = 0;
  virtual void* NewPtr(SInt32 size) = 0;
  virtual void* NewPtrClear(SInt32 size) = 0;
  virtual void DisposePtr(void* block) = 0;
  // Free bytes in the application heap.
  virtual SInt32 GetFreeBytes() = 0;
  // CopyHandle through the table.
  virtual Handle CloneHandle(Handle block);
  // DisposeHandle through the table.
  virtual void ReleaseHandle(Handle block);
  // True when the handle is not null.
  virtual bool IsValidHandle(Handle block);

  // The error word: no operation sets it, so it answers 0.
  SInt32 GetLastError() const { return fLastError; }
  // Stores value into count bytes (see FillBytes in Bytes.h).
  void FillBytes(void* destination, UInt32 count, UInt8 value);

 private:
  SInt32 fLastError = 0;
};

// The implementation on the platform's Memory Manager.
class VMemoryMgr_Mac : public VMemoryMgr {
 public:
  VMemoryMgr_Mac() = default;
  ~VMemoryMgr_Mac() override;

  Handle NewHandleFromData(const void* data, SInt32 size) override;
  Handle CopyHandle(Handle block) override;
  Handle NewHandle(SInt32 size, SInt32 kind) override;
  Handle NewHandleClear(SInt32 size, SInt32 kind) override;
  void DisposeHandle(Handle block) override;
  void* LockHandle(Handle block) override;
  void UnlockHandle(Handle block) override;
  SInt32 GetHandleSize(Handle block) override;
  bool SetHandleSize(Handle block, SInt32 size) override;
  bool SetHandleSizeClear(Handle block, UInt32 size) override;
  bool IsHandleLocked(Handle block) override;
  Handle ToSystemHandle(Handle block, bool fromSystem) override;
  Handle FromSystemHandle(Handle block, bool fromSystem) override;
  void* NewPtrFromHandle(Handle block) override;
  void* NewPtr(SInt32 size) override;
  void* NewPtrClear(SInt32 size) override;
  void DisposePtr(void* block) override;
  SInt32 GetFreeBytes() override;
};
