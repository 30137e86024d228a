// Small byte moves and clears used by the handle arrays for element bytes,
// where most moves are a few bytes and a byte loop beats a library call.
#pragma once

#include "platform/MacTypes.h"

// Overlap-safe copy of n bytes. Up to 16 bytes a byte loop (forward when the
// source lies above the destination, backward otherwise); longer runs go to
// the system's block move. n <= 0 copies nothing.
void MoveBytesSmall(const void* source, void* destination, SInt32 n);

// Zero-fills n bytes: whole 32-bit words when the buffer is 4-byte aligned,
// then the remaining bytes; an unaligned buffer byte by byte.
void ClearBytes(void* buffer, SInt32 n);
