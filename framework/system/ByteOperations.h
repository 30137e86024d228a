// Byte, word and bitmap primitives on raw memory: the engine's selections,
// sets, modified-field marks and free-space pages are bitmaps, and record
// images are copied, cleared and combined in bulk with these.
//
// Bitmaps: bit i lives in byte i / 8 at value 1 << (i % 8) (bit 0 is the low
// bit of the first byte). Bitmap blocks are allocated in whole 4-byte words
// with their unused tail bits clear, so whole-word shortcuts are safe.
// Bit arrays "from the end": bit i lives in byte n - 1 - i / 8 of an n-byte
// array. Word arrays hold 16-bit words. Nothing allocates and nothing fails;
// counts of 0 or below do nothing unless stated.
#pragma once

#include "platform/MacTypes.h"

// Copies and fills.
void CopyBytes(const void* source, void* dest, SInt32 n);
// Last byte first, so a move to a higher address inside one block is safe.
void CopyBytesBackward(const void* source, void* dest, SInt32 n);
void CopyBytesBackward2(const void* source, void* dest, SInt32 n);
void CopyWords(const void* source, void* dest, SInt32 words);
// n / 2 words, destination first; nothing when n < 2.
void CopyWordsByBytes(void* dest, const void* source, SInt32 n);
void ZeroBytes(void* p, UInt32 n);
void FillBytesFF(void* p, UInt32 n);
void OrBytes(void* dest, const void* source, UInt32 n);
void ClearWords(void* p, SInt32 words);
void FillWordsFFFF(void* p, SInt32 words);
void InvertWords(void* p, SInt32 words);
// Intersection, union and difference of word arrays, into dest.
void AndWords(void* dest, const void* source, SInt32 words);
void OrWords(void* dest, const void* source, SInt32 words);
void AndNotWords(void* dest, const void* source, SInt32 words);
// Clears the entries equal to p (positive entries) or -p (entries <= 0):
// the marks of an ended process on a page of 16-bit process numbers.
void ClearProcessMarks(SInt16* entries, SInt32 n, SInt16 p);

// Tests, counts and searches.
// True when all n bytes are 0 (true for n = 0).
bool AllZeroBytes(const void* p, SInt16 n);
bool AllZeroLongs(const void* p, SInt32 n);
// Leading 32-bit words with every bit set. Requires a word that is not all ones.
SInt32 CountFullWords(const void* bitmap);
// Set bits among bits 0 to bits - 1.
SInt32 CountBitsSet(const void* bitmap, SInt32 bits);
// First set bit at or after start and below count; -1 when none.
SInt32 FindNextSetBit(const void* bitmap, SInt32 start, SInt32 count);
// Index of the set bit with n set bits before it. Requires n + 1 set bits.
SInt32 BitIndexOfNthSet(const void* bitmap, SInt32 n);
// Writes the index of every set bit below bits in increasing order; returns
// how many it wrote.
SInt32 BitmapToIndexList(const void* bitmap, SInt32* dest, SInt32 bits);
// The running bit number of BitmapIteratorNext: set it to the number of the
// cursor's first bit before the first call; each call advances it.
inline SInt32 BitmapIteratorBitNumber = 0;
// Writes the numbers of the next n set bits from (*cursor, *bitOffset)
// (offset 0-8, 8 meaning the next byte) and leaves the cursor after the last
// bit examined. Requires n more set bits. Returns n.
SInt32 BitmapIteratorNext(const UInt8** cursor, SInt16* bitOffset, SInt32* dest, SInt32 n);

// Free-space pages: 4,096 bits, a set bit an allocated block.
constexpr SInt32 kFreeSpacePageBits = 4096;
// Longest run of clear bits in the page held by the handle (0 to 4,096).
SInt16 LongestClearRun(Handle page);
// First run of at least count clear bits, continuing a run of *carry clear
// bits that ended the previous page. On success *carry >= count and the
// result is the run's start in this page, or -1 when it started in an
// earlier page. Otherwise *carry is the clear run that ends this page (0
// when its last bit is set) and the result is where that run starts (-1
// when it started in an earlier page).
SInt32 FindClearRun(const void* page, SInt32* carry, SInt32 count);
// Offset of the first byte equal to value from start to end - 1; -1 when none.
SInt32 FindByteInRange(UInt8 value, const void* buffer, SInt32 start, SInt32 end);

// Bit arrays from the end (n-byte arrays); bits outside 0..8n-1 are ignored.
void SetBitFromEnd(void* array, SInt32 bit, SInt32 size);
void ClearBitFromEnd(void* array, SInt32 bit, SInt32 size);
// The bit's value in its byte (1, 2, 4 ... 128), 0 when clear or outside.
UInt8 TestBitFromEnd(const void* array, SInt32 bit, SInt32 size);
// Sets bits first..last: a negative first counts as 0, a negative last sets
// nothing, a last beyond the array is clipped, a first beyond it or beyond
// last sets nothing.
void SetBitRangeFromEnd(void* array, SInt32 first, SInt32 last, SInt32 size);

// Bits of a byte buffer counted from its first byte (bit n in byte n / 8, at
// value 1 << (n % 8)), as the list boxes and cells keep their flags; bits
// outside 0..8size-1 are ignored.
void SetBufferBit(void* buffer, SInt32 bit, SInt32 size);
void ClearBufferBit(void* buffer, SInt32 bit, SInt32 size);
// Clears every bit of the bit's byte but the bit itself.
void ClearOtherBufferBits(void* buffer, SInt32 bit, SInt32 size);

// XOR of the n / 2 big-endian 16-bit words of the block (an odd last byte is
// ignored): the damage check of stored records.
UInt16 XorWords16(const void* p, UInt16 n);
// Each byte becomes two characters 0x40 | high nibble, 0x40 | low nibble.
void EncodeNibbleText(const void* source, SInt32 n, void* dest);
// Reads 2n characters back into n bytes.
void DecodeNibbleText(const void* source, SInt32 n, void* dest);
