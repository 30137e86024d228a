// The 'LZSS' expander: reads the block headers and their Huffman codes, then
// decodes literals and matches into an 8,192-byte window that doubles as the
// output buffer, one piece of at most 8,192 bytes at a time.
//
// A damaged stream is refused with -4 rather than followed: an incomplete
// set of code lengths, a count beyond its alphabet, a block of no symbols
// where more output is due, a copy running past the expected length, or bits
// read beyond the stored length. Every table write and window index is
// bounded, so no stream makes the expander touch memory outside its state
// and the destination's expected length.
#include <algorithm>
#include <cstring>

#include "language/commands/compression/Codecs.h"
#include "language/commands/compression/LZSSCodec.h"
#include "platform/Memory.h"

namespace language::compression {
namespace lzss {

namespace {

constexpr SInt32 kDamaged = -4;
constexpr int kLiteralTableBits = 12;
constexpr int kShortTableBits = 8;
// Both short alphabets share the lengths array and the 8-bit table.
constexpr int kShortSymbols = kLengthCodingSymbols;

struct ExpandState {
  const UInt8* in;
  const UInt8* inEnd;
  UInt32 bitBuffer;  // the next 32 bits of input, most significant first
  UInt32 pendingByte;
  int pendingBits;
  UInt64 bitsDropped;
  UInt32 blockLeft;
  UInt32 copyLeft;
  UInt32 copyFrom;
  bool damaged;
  UInt8 literalLengths[kLiteralLengthSymbols];
  UInt8 shortLengths[kShortSymbols];
  UInt16 literalTable[1 << kLiteralTableBits];
  UInt16 shortTable[1 << kShortTableBits];
  // Children of the overflow trees' nodes, numbered from the alphabet's size.
  UInt16 left[2 * kLiteralLengthSymbols];
  UInt16 right[2 * kLiteralLengthSymbols];
  UInt8 window[kWindowSize];
  DecodedItemObserver observer;
  void* observerContext;
};

UInt32 NextInputByte(ExpandState& s) { return s.in < s.inEnd ? *s.in++ : 0; }

// Drops n bits (at most 32) and refills the buffer a byte at a time.
void SkipBits(ExpandState& s, int n) {
  s.bitsDropped += static_cast<UInt32>(n);
  while (n > s.pendingBits) {
    n -= s.pendingBits;
    s.bitBuffer = static_cast<UInt32>((static_cast<UInt64>(s.bitBuffer) << s.pendingBits) |
                                      (s.pendingByte >> (8 - s.pendingBits)));
    s.pendingByte = NextInputByte(s);
    s.pendingBits = 8;
  }
  s.pendingBits -= n;
  s.bitBuffer =
      static_cast<UInt32>((static_cast<UInt64>(s.bitBuffer) << n) | (s.pendingByte >> (8 - n)));
  s.pendingByte = (s.pendingByte << n) & 0xFF;
}

UInt32 ReadBits(ExpandState& s, int n) {
  if (n == 0) return 0;
  UInt32 bits = s.bitBuffer >> (32 - n);
  SkipBits(s, n);
  return bits;
}

// Fills a decode table of tableBits bits from a set of code lengths: codes of
// up to tableBits bits fill their entries directly; a longer code's entry
// leads into a tree walked one further bit at a time. False for lengths that
// do not fill the code space exactly.
bool BuildDecodeTable(ExpandState& s, int symbols, const UInt8* lengths, int tableBits,
                      UInt16* table) {
  UInt32 count[kMaxCodeLength + 1] = {};
  for (int i = 0; i < symbols; ++i) {
    if (lengths[i] > kMaxCodeLength) return false;
    ++count[lengths[i]];
  }
  UInt32 start[kMaxCodeLength + 2];
  start[1] = 0;
  for (int i = 1; i <= kMaxCodeLength; ++i)
    start[i + 1] = start[i] + (count[i] << (kMaxCodeLength - i));
  if (start[kMaxCodeLength + 1] != (1u << kMaxCodeLength)) return false;

  const int jut = kMaxCodeLength - tableBits;
  UInt32 weight[kMaxCodeLength + 1];
  for (int i = 1; i <= kMaxCodeLength; ++i) {
    if (i <= tableBits) {
      start[i] >>= jut;
      weight[i] = 1u << (tableBits - i);
    } else {
      weight[i] = 1u << (kMaxCodeLength - i);
    }
  }
  const UInt32 tableSize = 1u << tableBits;
  for (UInt32 i = start[tableBits + 1] >> jut; i < tableSize; ++i) table[i] = 0;

  UInt32 avail = static_cast<UInt32>(symbols);
  const UInt32 mask = 1u << (kMaxCodeLength - 1 - tableBits);
  for (int symbol = 0; symbol < symbols; ++symbol) {
    const int length = lengths[symbol];
    if (length == 0) continue;
    const UInt32 next = start[length] + weight[length];
    if (length <= tableBits) {
      for (UInt32 i = start[length]; i < next; ++i) table[i] = static_cast<UInt16>(symbol);
    } else {
      UInt32 code = start[length];
      UInt16* slot = &table[code >> jut];
      for (int bit = length - tableBits; bit > 0; --bit) {
        if (*slot == 0) {
          if (avail >= 2 * static_cast<UInt32>(symbols) - 1) return false;
          s.left[avail] = s.right[avail] = 0;
          *slot = static_cast<UInt16>(avail++);
        } else if (*slot < symbols) {
          return false;  // a code that continues a shorter one
        }
        slot = (code & mask) ? &s.right[*slot] : &s.left[*slot];
        code <<= 1;
      }
      *slot = static_cast<UInt16>(symbol);
    }
    start[length] = next;
  }
  return true;
}

// Looks up one symbol: the table on the top tableBits bits, then the tree for
// longer codes; drops the symbol's length.
int DecodeWithTable(ExpandState& s, const UInt16* table, int tableBits, int symbols,
                    const UInt8* lengths) {
  UInt32 j = table[s.bitBuffer >> (32 - tableBits)];
  UInt32 mask = 1u << (31 - tableBits);
  while (j >= static_cast<UInt32>(symbols)) {
    if (mask == (1u << (31 - kMaxCodeLength))) {
      s.damaged = true;
      return 0;
    }
    j = (s.bitBuffer & mask) ? s.right[j] : s.left[j];
    mask >>= 1;
  }
  SkipBits(s, lengths[j]);
  return static_cast<int>(j);
}

// The short-table form of the length-coding and distance-class lengths.
void ReadShortLengths(ExpandState& s, int symbols, int countBits, int special) {
  const int n = static_cast<int>(ReadBits(s, countBits));
  if (n == 0) {
    const UInt32 v = ReadBits(s, countBits);
    if (v >= static_cast<UInt32>(symbols)) {
      s.damaged = true;
      return;
    }
    std::memset(s.shortLengths, 0, sizeof s.shortLengths);
    for (UInt16& entry : s.shortTable) entry = static_cast<UInt16>(v);
    return;
  }
  if (n > symbols) {
    s.damaged = true;
    return;
  }
  int i = 0;
  while (i < n) {
    int c = static_cast<int>(s.bitBuffer >> 29);
    if (c == 7) {
      for (UInt32 mask = 1u << 28; (s.bitBuffer & mask) && c <= kMaxCodeLength; mask >>= 1) ++c;
      if (c > kMaxCodeLength) {
        s.damaged = true;
        return;
      }
    }
    SkipBits(s, c < 7 ? 3 : c - 3);
    s.shortLengths[i++] = static_cast<UInt8>(c);
    if (i == special) {
      for (int z = static_cast<int>(ReadBits(s, 2)); z > 0 && i < symbols; --z)
        s.shortLengths[i++] = 0;
    }
  }
  while (i < kShortSymbols) s.shortLengths[i++] = 0;
  if (!BuildDecodeTable(s, symbols, s.shortLengths, kShortTableBits, s.shortTable))
    s.damaged = true;
}

void ReadSymbolLengths(ExpandState& s) {
  const int n = static_cast<int>(ReadBits(s, kLiteralLengthCountBits));
  if (n == 0) {
    const UInt32 v = ReadBits(s, kLiteralLengthCountBits);
    if (v >= static_cast<UInt32>(kLiteralLengthSymbols)) {
      s.damaged = true;
      return;
    }
    std::memset(s.literalLengths, 0, sizeof s.literalLengths);
    for (UInt16& entry : s.literalTable) entry = static_cast<UInt16>(v);
    return;
  }
  if (n > kLiteralLengthSymbols) {
    s.damaged = true;
    return;
  }
  int i = 0;
  while (i < n && !s.damaged) {
    const int c =
        DecodeWithTable(s, s.shortTable, kShortTableBits, kLengthCodingSymbols, s.shortLengths);
    if (c > 2) {
      s.literalLengths[i++] = static_cast<UInt8>(c - 2);
      continue;
    }
    int zeros = 1;
    if (c == 1) zeros = static_cast<int>(ReadBits(s, 4)) + 3;
    if (c == 2) zeros = static_cast<int>(ReadBits(s, kLiteralLengthCountBits)) + 20;
    if (zeros > n - i) {
      s.damaged = true;
      return;
    }
    while (zeros-- > 0) s.literalLengths[i++] = 0;
  }
  if (s.damaged) return;
  while (i < kLiteralLengthSymbols) s.literalLengths[i++] = 0;
  if (!BuildDecodeTable(s, kLiteralLengthSymbols, s.literalLengths, kLiteralTableBits,
                        s.literalTable)) {
    s.damaged = true;
  }
}

int DecodeSymbol(ExpandState& s) {
  if (s.blockLeft == 0) {
    s.blockLeft = ReadBits(s, 16);
    // A block of no symbols ends a stream; output still due makes it damaged.
    if (s.blockLeft == 0) s.damaged = true;
    if (!s.damaged) ReadShortLengths(s, kLengthCodingSymbols, kLengthCodingCountBits, 3);
    if (!s.damaged) ReadSymbolLengths(s);
    if (!s.damaged) ReadShortLengths(s, kDistanceClasses, kDistanceCountBits, -1);
    if (s.damaged) return 0;
  }
  --s.blockLeft;
  return DecodeWithTable(s, s.literalTable, kLiteralTableBits, kLiteralLengthSymbols,
                         s.literalLengths);
}

UInt32 DecodeDistance(ExpandState& s) {
  const int j = DecodeWithTable(s, s.shortTable, kShortTableBits, kDistanceClasses, s.shortLengths);
  if (j == 0) return 0;
  return (1u << (j - 1)) + ReadBits(s, j - 1);
}

// Writes count bytes (at most a window) to window positions 0 to count − 1;
// a copy still running at count carries over to the next piece. False for a
// damaged stream.
bool LZSSDecodePiece(ExpandState& s, UInt32 count) {
  UInt32 r = 0;
  auto copy = [&] {
    while (s.copyLeft > 0) {
      s.window[r] = s.window[s.copyFrom];
      s.copyFrom = (s.copyFrom + 1) & (kWindowSize - 1);
      --s.copyLeft;
      if (++r == count) return true;
    }
    return false;
  };
  if (copy()) return true;
  for (;;) {
    const int c = DecodeSymbol(s);
    if (s.damaged) return false;
    if (c < 256) {
      if (s.observer) s.observer(s.observerContext, DecodedItem{1, -1});
      s.window[r] = static_cast<UInt8>(c);
      if (++r == count) return true;
      continue;
    }
    const UInt32 distance = DecodeDistance(s);
    if (s.damaged) return false;
    if (s.observer)
      s.observer(s.observerContext, DecodedItem{c - kLengthBias, static_cast<int>(distance)});
    s.copyLeft = static_cast<UInt32>(c - kLengthBias);
    s.copyFrom = (r - distance - 1) & (kWindowSize - 1);
    if (copy()) return true;
  }
}

}  // namespace

SInt32 ExpandObserved(const void* source, void* destination, SInt32 expected, SInt32 sourceLength,
                      DecodedItemObserver observer, void* context) {
  if (expected < 0 || sourceLength < 0) return kDamaged;
  auto* s = reinterpret_cast<ExpandState*>(NewPtrClear(sizeof(ExpandState)));
  if (!s) return memFullErr;
  s->in = static_cast<const UInt8*>(source);
  s->inEnd = s->in + sourceLength;
  s->observer = observer;
  s->observerContext = context;
  SkipBits(*s, 32);
  s->bitsDropped = 0;

  auto* out = static_cast<UInt8*>(destination);
  SInt32 produced = 0;
  bool ok = true;
  while (produced < expected) {
    const UInt32 piece = static_cast<UInt32>(std::min<SInt32>(kWindowSize, expected - produced));
    if (!LZSSDecodePiece(*s, piece)) {
      ok = false;
      break;
    }
    std::memcpy(out + produced, s->window, piece);
    produced += static_cast<SInt32>(piece);
  }
  // A copy left over reaches past the expected length; bits used beyond the
  // stored length were never written by a compressor.
  if (ok && (s->copyLeft > 0 || s->bitsDropped > static_cast<UInt64>(sourceLength) * 8)) ok = false;
  DisposePtr(reinterpret_cast<Ptr>(s));
  return ok ? expected : kDamaged;
}

}  // namespace lzss

SInt32 LZSSExpand(const void* source, void* destination, SInt32 expected, SInt32 sourceLength) {
  return lzss::ExpandObserved(source, destination, expected, sourceLength, nullptr, nullptr);
}

}  // namespace language::compression
