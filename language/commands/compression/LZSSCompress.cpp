// The 'LZSS' compressor: a one-step lazy LZSS parse over an 8,192-byte
// window, whose matches a trie of every string starting in the window finds,
// and blocks sent with Huffman codes built from each block's own counts.
// Streams are reproduced bit for bit, so data compressed by another copy of
// the program compresses to the same bytes here.
#include <algorithm>
#include <cstring>

#include "language/commands/compression/Codecs.h"
#include "language/commands/compression/LZSSCodec.h"
#include "platform/Memory.h"

namespace language::compression {
namespace lzss {

namespace {

constexpr UInt16 kNone = 0;
constexpr UInt16 kPercolated = 0x8000;
constexpr int kRootBase = kWindowSize;  // the root of strings starting with c is 8192 + c
constexpr int kLeafBase = kWindowSize;  // a leaf's number is its window position
constexpr int kTextSize = 2 * kWindowSize + kMaxMatch;
constexpr int kNodeCount = kWindowSize + 256;  // internal and root nodes
constexpr int kChainHeadBase = 2 * kWindowSize;
constexpr int kChainEntries = 3 * kWindowSize + (kWindowSize / 512 + 1) * 255 + 1;  // 28,912
constexpr int kItemBufferSize = 16 * 1024;
constexpr int kSmallestItemBuffer = 4 * 1024;
// A group of 8 items takes at most a flag byte and 8 three-byte matches.
constexpr int kGroupRoom = 3 * 8;

struct CompressState {
  const UInt8* in;
  const UInt8* inEnd;
  UInt8* outStart;
  UInt8* out;

  // The window and its trie.
  UInt8* text;
  UInt8* depth;
  UInt8* fanout;
  UInt16* recent;
  UInt16* up;
  UInt16* chainPrev;
  UInt16* chainNext;
  UInt16 freeList;
  int cur;
  int lookahead;
  int bestLength;
  int bestPosition;

  // Items of the block being gathered.
  UInt8* items;
  int itemsSize;
  int itemsPosition;
  int flagIndex;
  UInt32 flagMask;

  UInt32 literalFrequencies[2 * kLiteralLengthSymbols - 1];
  UInt32 distanceFrequencies[2 * kDistanceClasses - 1];
  UInt32 lengthCodingFrequencies[2 * kLengthCodingSymbols - 1];
  UInt8 literalLengths[kLiteralLengthSymbols];
  UInt16 literalCodes[kLiteralLengthSymbols];
  // The length-coding code and then the distance-class code of a block.
  UInt8 shortLengths[kLengthCodingSymbols];
  UInt16 shortCodes[kLengthCodingSymbols];

  UInt32 pendingByte;
  int freeBits;
};

// ---- Bit writer

void WriteBits(CompressState& s, int n, UInt32 x) {
  x &= (1u << n) - 1;
  if (n < s.freeBits) {
    s.freeBits -= n;
    s.pendingByte |= x << s.freeBits;
    return;
  }
  n -= s.freeBits;
  *s.out++ = static_cast<UInt8>(s.pendingByte | (x >> n));
  if (n >= 8) {
    n -= 8;
    *s.out++ = static_cast<UInt8>(x >> n);
  }
  s.freeBits = 8 - n;
  s.pendingByte = (x << s.freeBits) & 0xFF;
}

// ---- Input

int ReadInput(CompressState& s, UInt8* place, int count) {
  const int n = static_cast<int>(std::min<std::ptrdiff_t>(count, s.inEnd - s.in));
  std::memcpy(place, s.in, static_cast<std::size_t>(n));
  s.in += n;
  return n;
}

// ---- The trie

int ChainHead(int q, int c) { return q + (c << (kWindowBits - 9)) + kChainHeadBase; }

int Child(const CompressState& s, int q, int c) {
  int r = s.chainNext[ChainHead(q, c)];
  while (r != kNone && s.up[r] != q) r = s.chainNext[r];
  return r;
}

void MakeChild(CompressState& s, int q, int c, int r) {
  const int h = ChainHead(q, c);
  const int t = s.chainNext[h];
  s.chainNext[h] = static_cast<UInt16>(r);
  s.chainNext[r] = static_cast<UInt16>(t);
  s.chainPrev[t] = static_cast<UInt16>(r);
  s.chainPrev[r] = static_cast<UInt16>(h);
  s.up[r] = static_cast<UInt16>(q);
  ++s.fanout[q];
}

// Puts replacement in old's place in old's chain.
void TakeChainPlace(CompressState& s, int old, int replacement) {
  int t = s.chainPrev[old];
  s.chainPrev[replacement] = static_cast<UInt16>(t);
  s.chainNext[t] = static_cast<UInt16>(replacement);
  t = s.chainNext[old];
  s.chainNext[replacement] = static_cast<UInt16>(t);
  s.chainPrev[t] = static_cast<UInt16>(replacement);
}

void Split(CompressState& s, int old) {
  const int node = s.freeList;
  s.freeList = s.chainNext[node];
  s.fanout[node] = 0;
  TakeChainPlace(s, old, node);
  s.up[node] = s.up[old];
  s.depth[node] = static_cast<UInt8>(s.bestLength);
  s.recent[node] = static_cast<UInt16>(s.cur);
  MakeChild(s, node, s.text[s.bestPosition + s.bestLength], old);
  MakeChild(s, node, s.text[s.cur + s.bestLength], s.cur);
}

// Inserts the string at cur and leaves the longest match in bestLength and
// bestPosition.
void TrieAddPosition(CompressState& s) {
  int q;
  int r;
  if (s.bestLength >= 4) {
    // The previous match, one byte shorter, starts one byte later: walk up
    // from that leaf instead of down from the root.
    --s.bestLength;
    r = (s.bestPosition + 1) | kLeafBase;
    while ((q = s.up[r]) == kNone) r = s.chainNext[r];
    while (s.depth[q] >= s.bestLength) {
      r = q;
      q = s.up[q];
    }
    int t = q;
    while (s.recent[t] & kPercolated) {
      s.recent[t] = static_cast<UInt16>(s.cur);
      t = s.up[t];
    }
    if (t < kWindowSize) s.recent[t] = static_cast<UInt16>(s.cur | kPercolated);
  } else {
    q = kRootBase + s.text[s.cur];
    const int c = s.text[s.cur + 1];
    r = Child(s, q, c);
    if (r == kNone) {
      MakeChild(s, q, c, s.cur);
      s.bestLength = 1;
      return;
    }
    s.bestLength = 2;
  }
  for (;;) {
    int j;
    if (r >= kLeafBase) {
      j = kMaxMatch;
      s.bestPosition = r;
    } else {
      j = s.depth[r];
      s.bestPosition = s.recent[r] & ~kPercolated;
    }
    if (s.bestPosition >= s.cur) s.bestPosition -= kWindowSize;
    const UInt8* t1 = &s.text[s.cur + s.bestLength];
    const UInt8* t2 = &s.text[s.bestPosition + s.bestLength];
    while (s.bestLength < j) {
      if (*t1 != *t2) {
        Split(s, r);
        return;
      }
      ++s.bestLength;
      ++t1;
      ++t2;
    }
    if (s.bestLength >= kMaxMatch) break;
    s.recent[r] = static_cast<UInt16>(s.cur);
    q = r;
    r = Child(s, q, *t1);
    if (r == kNone) {
      MakeChild(s, q, *t1, s.cur);
      return;
    }
    ++s.bestLength;
  }
  // A full-length match: the new leaf takes the old one's place, and the old
  // one links to it for the walk up from a later position.
  TakeChainPlace(s, r, s.cur);
  s.up[s.cur] = s.up[r];
  s.up[r] = kNone;
  s.chainNext[r] = static_cast<UInt16>(s.cur);
}

// Removes the leaf numbered cur, whose string has left the window.
void TrieRemovePosition(CompressState& s) {
  const int cur = s.cur;
  if (s.up[cur] == kNone) return;
  int t = s.chainPrev[cur];
  int u = s.chainNext[cur];
  s.chainNext[t] = static_cast<UInt16>(u);
  s.chainPrev[u] = static_cast<UInt16>(t);
  const int r = s.up[cur];
  s.up[cur] = kNone;
  if (r >= kWindowSize || --s.fanout[r] > 1) return;

  // r keeps one child: percolate its latest position up, then let that child
  // take r's place.
  auto unwrap = [cur](int position) { return position >= cur ? position - kWindowSize : position; };
  t = unwrap(s.recent[r] & ~kPercolated);
  int best = t;
  int q = s.up[r];
  while ((u = s.recent[q]) & kPercolated) {
    u = unwrap(u & ~kPercolated);
    best = std::max(best, u);
    s.recent[q] = static_cast<UInt16>(best | kWindowSize);
    q = s.up[q];
  }
  if (q < kWindowSize) {
    u = unwrap(u);
    best = std::max(best, u);
    s.recent[q] = static_cast<UInt16>(best | kWindowSize | kPercolated);
  }
  const int child = Child(s, r, s.text[t + s.depth[r]]);
  t = s.chainPrev[child];
  u = s.chainNext[child];
  s.chainNext[t] = static_cast<UInt16>(u);
  s.chainPrev[u] = static_cast<UInt16>(t);
  TakeChainPlace(s, r, child);
  s.up[child] = s.up[r];
  s.up[r] = kNone;
  s.chainNext[r] = s.freeList;
  s.freeList = static_cast<UInt16>(r);
}

// ---- Block coding

int BitLength(UInt32 x) {
  int n = 0;
  for (; x != 0; x >>= 1) ++n;
  return n;
}

void CountLengthSymbols(CompressState& s) {
  std::fill_n(s.lengthCodingFrequencies, 2 * kLengthCodingSymbols - 1, 0u);
  int n = kLiteralLengthSymbols;
  while (n > 0 && s.literalLengths[n - 1] == 0) --n;
  int i = 0;
  while (i < n) {
    const int k = s.literalLengths[i++];
    if (k != 0) {
      ++s.lengthCodingFrequencies[k + 2];
      continue;
    }
    int run = 1;
    while (i < n && s.literalLengths[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      s.lengthCodingFrequencies[0] += static_cast<UInt32>(run);
    } else if (run <= 18) {
      ++s.lengthCodingFrequencies[1];
    } else if (run == 19) {
      ++s.lengthCodingFrequencies[0];
      ++s.lengthCodingFrequencies[1];
    } else {
      ++s.lengthCodingFrequencies[2];
    }
  }
}

void WriteShortLengths(CompressState& s, int symbols, int countBits, int special) {
  int n = symbols;
  while (n > 0 && s.shortLengths[n - 1] == 0) --n;
  WriteBits(s, countBits, static_cast<UInt32>(n));
  int i = 0;
  while (i < n) {
    const int k = s.shortLengths[i++];
    if (k <= 6) {
      WriteBits(s, 3, static_cast<UInt32>(k));
    } else {
      WriteBits(s, k - 3, (1u << (k - 3)) - 2);
    }
    if (i == special) {
      while (i < 6 && s.shortLengths[i] == 0) ++i;
      WriteBits(s, 2, static_cast<UInt32>(i - 3));
    }
  }
}

void WriteShortCode(CompressState& s, int symbol) {
  WriteBits(s, s.shortLengths[symbol], s.shortCodes[symbol]);
}

void WriteSymbolLengths(CompressState& s) {
  int n = kLiteralLengthSymbols;
  while (n > 0 && s.literalLengths[n - 1] == 0) --n;
  WriteBits(s, kLiteralLengthCountBits, static_cast<UInt32>(n));
  int i = 0;
  while (i < n) {
    const int k = s.literalLengths[i++];
    if (k != 0) {
      WriteShortCode(s, k + 2);
      continue;
    }
    int run = 1;
    while (i < n && s.literalLengths[i] == 0) {
      ++i;
      ++run;
    }
    if (run <= 2) {
      for (int z = 0; z < run; ++z) WriteShortCode(s, 0);
    } else if (run <= 18) {
      WriteShortCode(s, 1);
      WriteBits(s, 4, static_cast<UInt32>(run - 3));
    } else if (run == 19) {
      WriteShortCode(s, 0);
      WriteShortCode(s, 1);
      WriteBits(s, 4, 15);
    } else {
      WriteShortCode(s, 2);
      WriteBits(s, kLiteralLengthCountBits, static_cast<UInt32>(run - 20));
    }
  }
}

void SendBlock(CompressState& s) {
  const int rootC = BuildHuffmanCode(kLiteralLengthSymbols, s.literalFrequencies, s.literalLengths,
                                     s.literalCodes);
  const UInt32 size = s.literalFrequencies[rootC];
  WriteBits(s, 16, size);
  if (rootC >= kLiteralLengthSymbols) {
    CountLengthSymbols(s);
    const int rootT = BuildHuffmanCode(kLengthCodingSymbols, s.lengthCodingFrequencies,
                                       s.shortLengths, s.shortCodes);
    if (rootT >= kLengthCodingSymbols) {
      WriteShortLengths(s, kLengthCodingSymbols, kLengthCodingCountBits, 3);
    } else {
      WriteBits(s, kLengthCodingCountBits, 0);
      WriteBits(s, kLengthCodingCountBits, static_cast<UInt32>(rootT));
    }
    WriteSymbolLengths(s);
  } else {
    WriteBits(s, kLengthCodingCountBits, 0);
    WriteBits(s, kLengthCodingCountBits, 0);
    WriteBits(s, kLiteralLengthCountBits, 0);
    WriteBits(s, kLiteralLengthCountBits, static_cast<UInt32>(rootC));
  }
  const int rootP =
      BuildHuffmanCode(kDistanceClasses, s.distanceFrequencies, s.shortLengths, s.shortCodes);
  if (rootP >= kDistanceClasses) {
    WriteShortLengths(s, kDistanceClasses, kDistanceCountBits, -1);
  } else {
    WriteBits(s, kDistanceCountBits, 0);
    WriteBits(s, kDistanceCountBits, static_cast<UInt32>(rootP));
  }

  int position = 0;
  UInt32 flags = 0;
  for (UInt32 i = 0; i < size; ++i) {
    if (i % 8 == 0) {
      flags = s.items[position++];
    } else {
      flags <<= 1;
    }
    if (flags & 0x80) {
      const int symbol = s.items[position++] + 256;
      WriteBits(s, s.literalLengths[symbol], s.literalCodes[symbol]);
      UInt32 distance = static_cast<UInt32>(s.items[position++]) << 8;
      distance += s.items[position++];
      const int j = BitLength(distance);
      WriteShortCode(s, j);
      if (j > 1) WriteBits(s, j - 1, distance);
    } else {
      const int symbol = s.items[position++];
      WriteBits(s, s.literalLengths[symbol], s.literalCodes[symbol]);
    }
  }
  std::fill_n(s.literalFrequencies, kLiteralLengthSymbols, 0u);
  std::fill_n(s.distanceFrequencies, kDistanceClasses, 0u);
}

// Buffers a literal (c < 256) or a match (symbol c, distance code d); a full
// buffer sends its block first, at the start of a group of 8 items.
void BufferItem(CompressState& s, int c, int d) {
  s.flagMask >>= 1;
  if (s.flagMask == 0) {
    s.flagMask = 0x80;
    if (s.itemsPosition >= s.itemsSize - kGroupRoom) {
      SendBlock(s);
      s.itemsPosition = 0;
    }
    s.flagIndex = s.itemsPosition++;
    s.items[s.flagIndex] = 0;
  }
  s.items[s.itemsPosition++] = static_cast<UInt8>(c);
  ++s.literalFrequencies[c];
  if (c >= 256) {
    s.items[s.flagIndex] |= static_cast<UInt8>(s.flagMask);
    s.items[s.itemsPosition++] = static_cast<UInt8>(d >> 8);
    s.items[s.itemsPosition++] = static_cast<UInt8>(d);
    ++s.distanceFrequencies[BitLength(static_cast<UInt32>(d))];
  }
}

// ---- The parse

void Advance(CompressState& s) {
  --s.lookahead;
  if (++s.cur == 2 * kWindowSize) {
    std::memmove(&s.text[0], &s.text[kWindowSize], kWindowSize + kMaxMatch);
    s.lookahead += ReadInput(s, &s.text[kWindowSize + kMaxMatch], kWindowSize);
    s.cur = kWindowSize;
  }
  TrieRemovePosition(s);
  TrieAddPosition(s);
  s.bestLength = std::min(s.bestLength, s.lookahead);
}

void InitTrie(CompressState& s) {
  for (int i = kRootBase; i < kRootBase + 256; ++i) {
    s.depth[i] = 1;
    s.recent[i] = kNone;
  }
  for (int i = kLeafBase; i < 2 * kWindowSize; ++i) s.up[i] = kNone;
  s.freeList = 1;
  for (int i = 1; i < kWindowSize - 1; ++i) s.chainNext[i] = static_cast<UInt16>(i + 1);
  s.chainNext[kWindowSize - 1] = kNone;
  for (int i = kChainHeadBase; i < kChainEntries; ++i) s.chainNext[i] = kNone;
}

void LZSSEncode(CompressState& s) {
  InitTrie(s);
  s.lookahead = ReadInput(s, &s.text[kWindowSize], kWindowSize + kMaxMatch);
  s.bestLength = 0;
  s.cur = kWindowSize;
  TrieAddPosition(s);
  s.bestLength = std::min(s.bestLength, s.lookahead);
  while (s.lookahead > 0) {
    int lastLength = s.bestLength;
    const int lastPosition = s.bestPosition;
    Advance(s);
    // One-step lazy rule: a longer match at the next position wins over
    // the current one, which is then sent as a literal.
    if (s.bestLength > lastLength || lastLength < kMinMatch) {
      BufferItem(s, s.text[s.cur - 1], 0);
    } else {
      BufferItem(s, lastLength + kLengthBias, (s.cur - lastPosition - 2) & (kWindowSize - 1));
      while (--lastLength > 0) Advance(s);
    }
  }
  SendBlock(s);
  WriteBits(s, 7, 0);
}

// The blocks the state is made of, each with its size; all or none are had.
struct Allocation {
  void** place;
  Size bytes;
};

}  // namespace

void CanonicalCodes(int symbols, const UInt8* lengths, const UInt16* counts, UInt16* codes) {
  UInt16 start[kMaxCodeLength + 2];
  start[1] = 0;
  for (int i = 1; i <= kMaxCodeLength; ++i)
    start[i + 1] = static_cast<UInt16>((start[i] + counts[i]) << 1);
  for (int i = 0; i < symbols; ++i) codes[i] = lengths[i] ? start[lengths[i]]++ : 0;
}

int BuildHuffmanCode(int symbols, UInt32* frequencies, UInt8* lengths, UInt16* codes) {
  // heap[1..heapSize]; inner nodes are numbered from symbols upward.
  int heap[kLiteralLengthSymbols + 1];
  UInt16 left[2 * kLiteralLengthSymbols - 1];
  UInt16 right[2 * kLiteralLengthSymbols - 1];
  int order[kLiteralLengthSymbols];
  int orderSize = 0;
  int heapSize = 0;
  heap[1] = 0;
  for (int i = 0; i < symbols; ++i) {
    lengths[i] = 0;
    codes[i] = 0;
    if (frequencies[i]) heap[++heapSize] = i;
  }
  if (heapSize < 2) return heap[1];

  auto siftDown = [&](int i) {
    const int k = heap[i];
    int j;
    while ((j = 2 * i) <= heapSize) {
      if (j < heapSize && frequencies[heap[j]] > frequencies[heap[j + 1]]) ++j;
      if (frequencies[k] <= frequencies[heap[j]]) break;
      heap[i] = heap[j];
      i = j;
    }
    heap[i] = k;
  };
  for (int i = heapSize / 2; i >= 1; --i) siftDown(i);

  int next = symbols;
  int root = 0;
  while (heapSize > 1) {
    const int i = heap[1];
    if (i < symbols) order[orderSize++] = i;
    heap[1] = heap[heapSize--];
    siftDown(1);
    const int j = heap[1];
    if (j < symbols) order[orderSize++] = j;
    root = next++;
    frequencies[root] = frequencies[i] + frequencies[j];
    heap[1] = root;
    siftDown(1);
    left[root] = static_cast<UInt16>(i);
    right[root] = static_cast<UInt16>(j);
  }

  // Leaves per depth, depths past 16 counted as 16.
  UInt16 depthCount[kMaxCodeLength + 1] = {};
  int stack[2 * kLiteralLengthSymbols];
  int stackDepth[2 * kLiteralLengthSymbols];
  int top = 0;
  stack[top] = root;
  stackDepth[top++] = 0;
  while (top > 0) {
    --top;
    const int node = stack[top];
    const int depth = stackDepth[top];
    if (node < symbols) {
      ++depthCount[std::min(depth, kMaxCodeLength)];
      continue;
    }
    stack[top] = right[node];
    stackDepth[top++] = depth + 1;
    stack[top] = left[node];
    stackDepth[top++] = depth + 1;
  }
  // Make the lengths fill the code space exactly again after the cut.
  UInt32 cum = 0;
  for (int i = kMaxCodeLength; i > 0; --i)
    cum += static_cast<UInt32>(depthCount[i]) << (kMaxCodeLength - i);
  while (cum != (1u << kMaxCodeLength)) {
    --depthCount[kMaxCodeLength];
    for (int i = kMaxCodeLength - 1; i > 0; --i) {
      if (depthCount[i] != 0) {
        --depthCount[i];
        depthCount[i + 1] += 2;
        break;
      }
    }
    --cum;
  }
  int o = 0;
  for (int i = kMaxCodeLength; i > 0; --i) {
    for (int k = depthCount[i]; k > 0; --k) lengths[order[o++]] = static_cast<UInt8>(i);
  }
  CanonicalCodes(symbols, lengths, depthCount, codes);
  return root;
}

}  // namespace lzss

SInt32 LZSSCompress(const void* source, void* destination, SInt32 length) {
  using namespace lzss;
  if (length < 0) return paramErr;
  auto* s = reinterpret_cast<CompressState*>(NewPtrClear(sizeof(CompressState)));
  if (!s) return memFullErr;
  const Allocation blocks[] = {
      {reinterpret_cast<void**>(&s->text), kTextSize},
      {reinterpret_cast<void**>(&s->depth), kNodeCount},
      {reinterpret_cast<void**>(&s->fanout), kNodeCount},
      {reinterpret_cast<void**>(&s->recent), kNodeCount * 2},
      {reinterpret_cast<void**>(&s->up), 2 * kWindowSize * 2},
      {reinterpret_cast<void**>(&s->chainPrev), 2 * kWindowSize * 2},
      {reinterpret_cast<void**>(&s->chainNext), kChainEntries * 2},
  };
  bool ok = true;
  for (const Allocation& block : blocks) {
    *block.place = NewPtrClear(block.bytes);
    if (!*block.place) ok = false;
  }
  // The item buffer only sets how long blocks are: when memory is short a
  // smaller one serves, down to a floor below which blocks would be too
  // short to be worth their code tables.
  if (ok) {
    for (int size = kItemBufferSize; size >= kSmallestItemBuffer; size = size / 10 * 9) {
      s->items = reinterpret_cast<UInt8*>(NewPtr(size));
      if (s->items) {
        s->itemsSize = size;
        break;
      }
    }
    if (!s->items) ok = false;
  }
  SInt32 result = memFullErr;
  if (ok) {
    s->in = static_cast<const UInt8*>(source);
    s->inEnd = s->in + length;
    s->outStart = s->out = static_cast<UInt8*>(destination);
    s->freeBits = 8;
    LZSSEncode(*s);
    result = static_cast<SInt32>(s->out - s->outStart);
  }
  if (s->items) DisposePtr(reinterpret_cast<Ptr>(s->items));
  for (const Allocation& block : blocks) {
    if (*block.place) DisposePtr(static_cast<Ptr>(*block.place));
  }
  DisposePtr(reinterpret_cast<Ptr>(s));
  return result;
}

}  // namespace language::compression
