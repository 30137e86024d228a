/*
 * Serves small allocations from large chunks, splitting free blocks on Alloc and merging them with
 * free neighbours on Free. In a chunk the blocks lie end to end behind 16-byte headers; the sign
 * of a block's size tells free from used, and an end marker closes the row. Free blocks also sit
 * in a binary tree ordered by size, with blocks of equal size chained behind one node. A block has
 * to leave the tree before its size changes and enter it afterwards, because its size decides its
 * place.
 */
#include "framework/core/SmallBlockPool.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Memory.h"

struct alignas(16) SmallBlockPool::Block {
  Block* prev;       // physically preceding block of the chunk; null for the first
  SInt32 size;       // payload bytes: positive free, negated in use, -1 end marker
  SInt32 requested;  // what the caller asked for, while in use
};

// The alignment makes the first block, which lies directly behind this header, start on 16 bytes
// as well.
struct alignas(16) SmallBlockPool::Chunk {
  SInt32 payloadSize;
  Block* firstBlock;
  Chunk* next;
  Block* endMarker;
  Ptr raw;  // the system block the chunk was laid out in
};

namespace {

using Block = SmallBlockPool::Block;

// A free block keeps its tree links in its payload.
struct FreeLinks {
  // Valid only while the block is free; once it is handed out, the caller's data overwrites these
  // links.
  Block* smaller;
  Block* larger;
  Block* parent;    // for a member of a same-size chain: the block before it
  Block* nextSame;  // next free block of the same size
};

static_assert(sizeof(SmallBlockPool::Block) == SmallBlockPool::kBlockHeaderSize);
// Even the smallest block has to hold the links when it becomes free.
static_assert(sizeof(FreeLinks) <= SmallBlockPool::kMinPayload);

constexpr SInt32 kEndMarkerSize = -1;

char* PayloadOf(Block* b) { return reinterpret_cast<char*>(b) + SmallBlockPool::kBlockHeaderSize; }
Block* BlockOf(const void* payload) {
  return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(payload)) -
                                  SmallBlockPool::kBlockHeaderSize);
}
FreeLinks& Links(Block* b) { return *reinterpret_cast<FreeLinks*>(PayloadOf(b)); }
SInt32 PayloadSize(const Block* b) { return b->size < 0 ? -b->size : b->size; }
// Uses the current size, so a block's size must be final before this is used to reach its
// neighbour.
Block* Behind(Block* b) { return reinterpret_cast<Block*>(PayloadOf(b) + PayloadSize(b)); }
bool IsFree(const Block* b) { return b->size > 0; }
// Tree nodes and chain members both use parent; a member is recognised by its parent's nextSame
// pointing back at it.
bool IsChainMember(Block* b) {
  Block* p = Links(b).parent;
  return p && Links(p).nextSame == b;
}

// The payload a request takes, in 64 bits so huge requests cannot wrap; -1
// when it cannot be represented.
SInt64 RoundedPayload(SInt32 size) {
  // Rounds up to a multiple of the granule. Zero and negative requests end at kMinPayload, so they
  // too get a real block.
  SInt64 r = (SInt64(size < 0 ? 0 : size) + SmallBlockPool::kPayloadGranule - 1) &
             ~SInt64(SmallBlockPool::kPayloadGranule - 1);
  if (r < SmallBlockPool::kMinPayload) r = SmallBlockPool::kMinPayload;
  return r;
}

}  // namespace

SmallBlockPool::SmallBlockPool() { AddChunk(kChunkPayload); }

SmallBlockPool::~SmallBlockPool() { DisposeChunks(); }

void* SmallBlockPool::Alloc(SInt32 size) {
  for (;;) {
    void* p = AllocBlock(size);
    // Tries again as long as the purge function reports bytes freed. It must answer 0 once nothing
    // is left to free, or a request that cannot be met would loop forever.
    if (p || !fPurge || fPurge(size) == 0) return p;
  }
}

void* SmallBlockPool::AllocBlock(SInt32 size) {
  const SInt64 rounded = RoundedPayload(size);
  // The chunk around the block must stay addressable with signed 32-bit sizes.
  if (rounded > INT32_MAX - 4096) return nullptr;
  Block* b = FindFreeBlock(SInt32(rounded), true);
  if (!b) return nullptr;
  // Splits only if the rest can hold a header and kMinPayload; otherwise the whole block is handed
  // out and the surplus stays inside it.
  if (SInt64(b->size) < rounded + kBlockHeaderSize + kMinPayload) {
    b->size = -b->size;
  } else {
    Block* rest = reinterpret_cast<Block*>(PayloadOf(b) + rounded);
    rest->prev = b;
    // A free block of 1024 with 128 taken leaves 1024 - 128 - 16 = 880, as the rest needs its own
    // header.
    rest->size = b->size - SInt32(rounded) - kBlockHeaderSize;
    rest->requested = 0;
    // The block behind still names b as its predecessor; left so, a later Free there would look at
    // the wrong block when merging backwards.
    Behind(rest)->prev = rest;
    InsertFreeBlock(rest);
    b->size = -SInt32(rounded);
  }
  b->requested = size < 0 ? 0 : size;
  return PayloadOf(b);
}

// Best fit: going down, each larger node met is closer to the request than the one before. With
// 512 at the root, 128 below it and 256 as the larger child of 128, a request for 192 notes 512,
// passes 128 and takes 256. The block found has already left the tree.
SmallBlockPool::Block* SmallBlockPool::FindFreeBlock(SInt32 size, bool mayGrow) {
  Block* node = fRoot;
  Block* candidate = nullptr;
  while (node) {
    if (node->size == size) {
      Block* found = Links(node).nextSame ? Links(node).nextSame : node;
      RemoveFreeBlock(found);
      return found;
    }
    if (node->size > size) {
      candidate = node;
      node = Links(node).smaller;
    } else {
      node = Links(node).larger;
    }
  }
  if (candidate) {
    // Taking the chain's first block leaves the tree's shape alone.
    Block* found = Links(candidate).nextSame ? Links(candidate).nextSame : candidate;
    RemoveFreeBlock(found);
    return found;
  }
  // The new chunk is at least size bytes, so the second search finds a block; false keeps it from
  // growing again.
  if (mayGrow && AddChunk(size)) return FindFreeBlock(size, false);
  return nullptr;
}

bool SmallBlockPool::AddChunk(SInt32 size) {
  if (!fGrowthEnabled) return false;
  const SInt32 payload = size > kChunkPayload ? size : kChunkPayload;
  // No limit applies at 0 or below. Otherwise growth is refused only if the request would pass the
  // limit and less than kLimitSlack remains, so the total can end up above the limit.
  if (fByteLimit > 0 && fTotalBytes + size > fByteLimit && fByteLimit - fTotalBytes < kLimitSlack)
    return false;
  // Header, the block's header, the payload, the end marker, and room to
  // align the chunk on 16 bytes whatever the system block's alignment.
  const SInt64 rawSize = SInt64(sizeof(Chunk)) + kBlockHeaderSize + payload + kBlockHeaderSize + 15;
  if (rawSize > INT32_MAX) return false;
  Ptr raw = ::NewPtr(Size(rawSize));
  if (!raw) return false;

  // Rounds up to 16: an address ending in 08 moves to 10 (hex), skipping 8 bytes of the 15 spare
  // ones.
  const std::uintptr_t aligned = (reinterpret_cast<std::uintptr_t>(raw) + 15) & ~std::uintptr_t(15);
  Chunk* chunk = reinterpret_cast<Chunk*>(aligned);
  chunk->raw = raw;
  chunk->payloadSize = payload;
  chunk->next = nullptr;
  Block* first = reinterpret_cast<Block*>(chunk + 1);
  // Null here and the negative size of the end marker stop Free from merging beyond the chunk at
  // either end.
  first->prev = nullptr;
  first->size = payload;
  first->requested = 0;
  Block* end = Behind(first);
  end->prev = first;
  end->size = kEndMarkerSize;
  end->requested = 0;
  chunk->firstBlock = first;
  chunk->endMarker = end;

  if (!fFirstChunk) {
    fFirstChunk = chunk;
  } else {
    Chunk* last = fFirstChunk;
    while (last->next) last = last->next;
    last->next = chunk;
  }
  ++fChunkCount;
  // Counts payload only, without headers; CheckIntegrity adds it up the same way.
  fTotalBytes += payload;
  InsertFreeBlock(first);
  return true;
}

void SmallBlockPool::Free(void* payload) {
  if (!payload) return;
  Block* b = BlockOf(payload);
  assert(b->size < 0 && b->size != kEndMarkerSize && "freeing a block that is not in use");
  b->size = -b->size;

  Block* next = Behind(b);
  if (IsFree(next)) {
    // Taken out while it still has its old size and intact links, since its header is about to
    // become plain payload.
    RemoveFreeBlock(next);
    // The neighbour's header is gained too: 128 freed before a free 256 gives 128 + 256 + 16 =
    // 400.
    b->size += next->size + kBlockHeaderSize;
    Behind(b)->prev = b;
  }
  Block* prev = b->prev;
  if (prev && IsFree(prev)) {
    RemoveFreeBlock(prev);
    prev->size += b->size + kBlockHeaderSize;
    Behind(prev)->prev = prev;
    b = prev;
  }
  // Inserted once, at its final size. Merging on both sides keeps two free blocks from ever lying
  // next to each other.
  InsertFreeBlock(b);
}

void SmallBlockPool::Attach(SInt32) {}

void SmallBlockPool::Detach(SInt32) {}

void SmallBlockPool::DisposeChunks() {
  Chunk* chunk = fFirstChunk;
  while (chunk) {
    // Read before the disposal, because the chunk header lies inside the memory being released.
    Chunk* next = chunk->next;
    ::DisposePtr(chunk->raw);
    chunk = next;
  }
  // Leaves an empty pool that can grow again; payloads handed out earlier are no longer valid.
  fFirstChunk = nullptr;
  fRoot = nullptr;
  fChunkCount = 0;
  fTotalBytes = 0;
}

void SmallBlockPool::InsertFreeBlock(Block* b) {
  FreeLinks& links = Links(b);
  // The payload may still hold the last user's data, so the links are cleared before use.
  links = FreeLinks{nullptr, nullptr, nullptr, nullptr};
  if (!fRoot) {
    fRoot = b;
    return;
  }
  Block* node = fRoot;
  for (;;) {
    if (b->size == node->size) {
      // Directly behind the node, ahead of the older blocks of that size.
      links.nextSame = Links(node).nextSame;
      links.parent = node;
      if (links.nextSame) Links(links.nextSame).parent = b;
      Links(node).nextSame = b;
      return;
    }
    // A reference to the child slot itself, so assigning to it hooks the block in. The tree is not
    // rebalanced: its depth depends on the order of insertion.
    Block*& link = b->size < node->size ? Links(node).smaller : Links(node).larger;
    if (!link) {
      link = b;
      links.parent = node;
      return;
    }
    node = link;
  }
}

// For tree nodes only: a chain member would be mistaken for its parent's larger child. A null
// replacement empties the slot.
void SmallBlockPool::ReplaceInParent(Block* b, Block* replacement) {
  Block* parent = Links(b).parent;
  if (!parent)
    fRoot = replacement;
  else if (Links(parent).smaller == b)
    Links(parent).smaller = replacement;
  else
    Links(parent).larger = replacement;
  if (replacement) Links(replacement).parent = parent;
}

void SmallBlockPool::RemoveFreeBlock(Block* b) {
  FreeLinks& links = Links(b);
  // A chain member has no children of its own in the tree, so unlinking it from its neighbours is
  // enough.
  if (IsChainMember(b)) {
    Block* before = links.parent;
    Links(before).nextSame = links.nextSame;
    if (links.nextSame) Links(links.nextSame).parent = before;
    return;
  }
  Block* replacement;
  if (links.nextSame) {
    // The chain's first block takes the node's place; the rest of the chain
    // stays behind it.
    replacement = links.nextSame;
    Links(replacement).smaller = links.smaller;
    Links(replacement).larger = links.larger;
    if (links.smaller) Links(links.smaller).parent = replacement;
    if (links.larger) Links(links.larger).parent = replacement;
  } else if (links.smaller && links.larger) {
    // With two children, the largest block of the smaller side takes the place, as it is above the
    // rest of that side and below the larger side. If 256 goes and has 128 on its smaller side
    // with 192 as that one's larger child, 192 moves up. Its own chain moves with it.
    replacement = links.smaller;
    if (Links(replacement).larger) {
      while (Links(replacement).larger) replacement = Links(replacement).larger;
      Block* rp = Links(replacement).parent;
      // The replacement has no larger child, so its smaller subtree can fill the gap it leaves.
      Links(rp).larger = Links(replacement).smaller;
      if (Links(replacement).smaller) Links(Links(replacement).smaller).parent = rp;
      Links(replacement).smaller = links.smaller;
      Links(links.smaller).parent = replacement;
    }
    Links(replacement).larger = links.larger;
    Links(links.larger).parent = replacement;
  } else {
    // At most one child: it moves up, or the slot becomes empty for a leaf.
    replacement = links.smaller ? links.smaller : links.larger;
  }
  // Done last because it overwrites the replacement's parent, which the steps above still need.
  ReplaceInParent(b, replacement);
}

SInt32 SmallBlockPool::GetPayloadSize(const void* payload) { return PayloadSize(BlockOf(payload)); }

SInt32 SmallBlockPool::GetRequestedSize(const void* payload) { return BlockOf(payload)->requested; }

SmallBlockPool::Stats SmallBlockPool::GetStats() const {
  Stats stats;
  for (Chunk* c = fFirstChunk; c; c = c->next) {
    // Walks the chunks and not the tree, so blocks in same-size chains need no extra handling.
    for (Block* b = c->firstBlock; b != c->endMarker; b = Behind(b)) {
      if (!IsFree(b)) continue;
      ++stats.freeBlocks;
      stats.freeBytes += b->size;
      if (b->size > stats.largestFree) stats.largestFree = b->size;
    }
  }
  return stats;
}

// Changes nothing. It first checks the layout of each chunk and the totals, then the tree, and
// finally that both hold the same number of free blocks.
bool SmallBlockPool::CheckIntegrity() const {
  SInt32 freeInChunks = 0;
  SInt32 chunks = 0;
  SInt64 total = 0;
  for (Chunk* c = fFirstChunk; c; c = c->next) {
    ++chunks;
    total += c->payloadSize;
    Block* prev = nullptr;
    SInt64 covered = 0;
    for (Block* b = c->firstBlock; b != c->endMarker; b = Behind(b)) {
      if (b->prev != prev) return false;
      if (b->size == 0 || b->size == kEndMarkerSize) return false;
      if (PayloadSize(b) % kPayloadGranule != 0 || PayloadSize(b) < kMinPayload) return false;
      // Two free neighbours mean that a merge was missed.
      if (IsFree(b) && prev && IsFree(prev)) return false;
      if (IsFree(b)) ++freeInChunks;
      covered += PayloadSize(b) + kBlockHeaderSize;
      // Stops a walk led astray by a bad size soon after it passes the chunk's end.
      if (covered > c->payloadSize + kBlockHeaderSize) return false;
      prev = b;
    }
    // A chunk of 1024 split into 128 and 880 covers 144 + 896 = 1040, which is 1024 plus one
    // header.
    if (covered != c->payloadSize + kBlockHeaderSize) return false;
    if (c->endMarker->size != kEndMarkerSize || c->endMarker->prev != prev) return false;
  }
  if (chunks != fChunkCount || total != fTotalBytes) return false;

  // Walk the tree with an explicit stack, checking order, parents and chains.
  SInt32 freeInTree = 0;
  struct Frame {
    Block* node;
    // In 64 bits, since the root's upper bound is one more than the largest SInt32.
    SInt64 low, high;  // exclusive bounds on the node's size
  };
  std::vector<Frame> stack;
  if (fRoot) {
    if (Links(fRoot).parent) return false;
    stack.push_back({fRoot, 0, SInt64(INT32_MAX) + 1});
  }
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    Block* n = f.node;
    if (!IsFree(n) || n->size <= f.low || n->size >= f.high) return false;
    ++freeInTree;
    Block* before = n;
    for (Block* m = Links(n).nextSame; m; m = Links(m).nextSame) {
      if (!IsFree(m) || m->size != n->size || Links(m).parent != before) return false;
      ++freeInTree;
      before = m;
    }
    if (Block* s = Links(n).smaller) {
      if (Links(s).parent != n) return false;
      // The bounds narrow on the way down, so a block is checked against all its ancestors and not
      // just its parent.
      stack.push_back({s, f.low, n->size});
    }
    if (Block* l = Links(n).larger) {
      if (Links(l).parent != n) return false;
      stack.push_back({l, n->size, f.high});
    }
  }
  // A difference means that a free block is missing from the tree, or that the tree holds one the
  // chunks do not.
  return freeInTree == freeInChunks;
}
