// The parts of the 'LZSS' codec that its compressor and expander share, and
// the few inner steps the tests look at directly. The stream is the -lh5-
// layout: an 8,192-byte window, matches of 3 to 256 bytes, and per block
// static Huffman codes for 510 literal/length symbols, 14 distance classes
// and the 19 symbols that code the literal/length code lengths.
#pragma once

#include "platform/MacTypes.h"

namespace language::compression::lzss {

constexpr int kWindowBits = 13;
constexpr int kWindowSize = 1 << kWindowBits;  // 8,192
constexpr int kMaxMatch = 256;
constexpr int kMinMatch = 3;
constexpr int kLiteralLengthSymbols = 510;  // 256 literals, 254 lengths
constexpr int kDistanceClasses = 14;
constexpr int kLengthCodingSymbols = 19;
constexpr int kMaxCodeLength = 16;
// The symbol of a match of length n is n + kLengthBias.
constexpr int kLengthBias = 256 - kMinMatch;

// Widths of the count fields of the three code-length tables.
constexpr int kLengthCodingCountBits = 5;
constexpr int kLiteralLengthCountBits = 9;
constexpr int kDistanceCountBits = 4;

// Canonical codes from code lengths: the symbols of each length, in
// increasing symbol order, take consecutive codes. counts[i] is the number
// of symbols of length i (1 to 16); codes of unused symbols are 0.
void CanonicalCodes(int symbols, const UInt8* lengths, const UInt16* counts, UInt16* codes);

// Builds the Huffman code of one alphabet from its counts: lengths of at most
// 16 bits, canonical codes. frequencies needs room for 2 × symbols − 1
// entries (the tree's inner nodes are counted there). Answers the root: a
// number of symbols or more for a real tree, else the one symbol used (0
// when none is), whose code is then empty.
int BuildHuffmanCode(int symbols, UInt32* frequencies, UInt8* lengths, UInt16* codes);

// What the expander decodes, item by item, for the tests that check how the
// compressor parsed its input: a literal (distance < 0) or a match of length
// bytes from distance + 1 bytes back.
struct DecodedItem {
  int length;
  int distance;
};
using DecodedItemObserver = void (*)(void* context, const DecodedItem& item);

// LZSSExpand with an observer called for every literal and match decoded.
SInt32 ExpandObserved(const void* source, void* destination, SInt32 expected, SInt32 sourceLength,
                      DecodedItemObserver observer, void* context);

}  // namespace language::compression::lzss
