// Byte helpers of the framework floor: an overlap-safe copy, a fill that works
// in 32-bit words, and one bit set in a bit map held in bytes.
#pragma once

#include "platform/MacTypes.h"

// Copies count bytes; the ranges may overlap. count <= 0 copies nothing.
void MoveBytes(const void* source, void* destination, SInt32 count);

// Stores value into count bytes at destination: single bytes up to the first
// 4-byte boundary, then whole words, then the tail.
void FillBytes(void* destination, UInt32 count, UInt8 value);

// Sets bit n of a bit map: byte n / 8 is ORed with 1 << (n % 8). Bit 0 is the
// value 1 of byte 0. The caller guarantees that byte n / 8 is in its array.
void SetBitInBytes(unsigned char* bytes, UInt32 n);
