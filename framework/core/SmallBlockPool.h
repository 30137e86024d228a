// SmallBlockPool: the framework's general allocator of variable-size blocks,
// carved out of large chunks taken from the system.
//
// Blocks come from the pool only when a caller asks it explicitly; object
// creation and the memory manager never use it. Plug-ins receive the pool
// (Framework().pool) through the host entry point.
//
// Layout. A chunk is one pointer block from the system: a chunk header, one
// block covering the whole payload, and an end marker (a block header whose
// size is -1). Every block starts with a header: the physically preceding
// block (null for the first of a chunk), the signed payload size (positive
// while free, negated while in use) and the size the caller asked for. The
// payload follows; the address handed out is the payload's.
//
// On this host headers hold pointer-width links and payloads are 16-byte
// aligned, which restates the allocator's constants: a header takes 16 bytes,
// a payload is a multiple of 16 and never below 32 (a free block keeps its
// four tree links, each a pointer, in its payload). A block is split only when
// the rest can hold a header and a minimal payload (48 bytes); merging two
// neighbours adds one header (16 bytes) to the sum of their payloads. Chunk
// payloads are rounded the same way: the first is 65,536 bytes.
//
// The free blocks form a binary search tree ordered by payload size; further
// free blocks of a size already in the tree hang in a chain behind its node,
// the most recently freed first. Allocation is one descent of the tree: an
// exact size wins, else the smallest larger block met (best fit). Freeing
// merges a block with free physical neighbours in constant time.
#pragma once

#include "platform/MacTypes.h"

class SmallBlockPool {
 public:
  // Asked to free memory when an allocation fails; a non-zero answer means
  // something was freed and the allocation is tried again.
  using PurgeProc = SInt32 (*)(SInt32 size);

  static constexpr SInt32 kBlockHeaderSize = 16;
  static constexpr SInt32 kPayloadGranule = 16;
  static constexpr SInt32 kMinPayload = 32;
  static constexpr SInt32 kChunkPayload = 65536;
  // A byte limit refuses new chunks only when less than this remains below it.
  static constexpr SInt32 kLimitSlack = 4096;

  // Takes the first chunk. When it cannot be had the pool holds no chunk
  // (HasChunks is false); InitFramework then refuses to start.
  SmallBlockPool();
  // Gives every chunk back.
  ~SmallBlockPool();

  SmallBlockPool(const SmallBlockPool&) = delete;
  SmallBlockPool& operator=(const SmallBlockPool&) = delete;

  // A block of at least size bytes, 16-byte aligned; null when no block fits,
  // no chunk can be added and the purge callback frees nothing more.
  void* Alloc(SInt32 size);
  // Returns a block from Alloc to the pool; null is ignored.
  void Free(void* payload);
  // Hooks of the host entry point's allocator hand-over; they do nothing.
  void Attach(SInt32 value);
  void Detach(SInt32 value);
  // Gives every chunk back to the system; every block becomes invalid.
  void DisposeChunks();

  void SetPurgeCallback(PurgeProc purge) { fPurge = purge; }
  // 0 = no limit.
  void SetByteLimit(SInt32 limit) { fByteLimit = limit; }
  void SetGrowthEnabled(bool enabled) { fGrowthEnabled = enabled; }

  bool HasChunks() const { return fFirstChunk != nullptr; }
  SInt32 GetChunkCount() const { return fChunkCount; }
  // Sum of the chunks' payloads.
  SInt64 GetTotalBytes() const { return fTotalBytes; }
  // The payload size of a block handed out by Alloc, and what was asked for.
  static SInt32 GetPayloadSize(const void* payload);
  static SInt32 GetRequestedSize(const void* payload);

  struct Stats {
    SInt32 freeBlocks = 0;
    SInt64 freeBytes = 0;
    SInt32 largestFree = 0;
  };
  Stats GetStats() const;
  // Walks every chunk and the free tree and checks the layout's invariants
  // (neighbour links, no two free neighbours, tree order, every free block in
  // the tree exactly once). For tests and debug checks.
  bool CheckIntegrity() const;

 public:
  // Their layout is the implementation's own.
  struct Block;
  struct Chunk;

 private:
  void* AllocBlock(SInt32 size);
  Block* FindFreeBlock(SInt32 size, bool mayGrow);
  bool AddChunk(SInt32 size);
  void InsertFreeBlock(Block* block);
  void RemoveFreeBlock(Block* block);
  void ReplaceInParent(Block* block, Block* replacement);

  SInt32 fChunkCount = 0;
  SInt64 fTotalBytes = 0;
  SInt32 fByteLimit = 0;
  Chunk* fFirstChunk = nullptr;
  PurgeProc fPurge = nullptr;
  bool fGrowthEnabled = true;
  // Root of the free tree. Kept here rather than in the first chunk so the
  // pool stays consistent while it holds no chunk.
  Block* fRoot = nullptr;
};
