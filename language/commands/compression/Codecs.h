// The raw codecs, without container or checksums: what the container
// compresses each chunk with, and what the plug-in host's compression
// selector runs. Compressors take (source, destination, length) and answer
// the bytes written; expanders take (source, destination, expected length,
// source length) and answer the bytes produced. Both answer -108 when their
// work area cannot be had, and an expander answers -4 for a stream it cannot
// read without writing past the expected length.
#pragma once

#include "platform/MacTypes.h"

namespace language::compression {

// The LZ77 codec with a hashed position table ('LZ3a'). A stream whose first
// byte is 1 is the stored form. The destination must hold length + 34 bytes.
SInt32 LZ3aCompress(const void* source, void* destination, SInt32 length);
SInt32 LZ3aExpand(const void* source, void* destination, SInt32 expected, SInt32 sourceLength);

// The LZSS codec with static Huffman coding ('LZSS'). The destination must
// hold twice the length.
SInt32 LZSSCompress(const void* source, void* destination, SInt32 length);
SInt32 LZSSExpand(const void* source, void* destination, SInt32 expected, SInt32 sourceLength);

}  // namespace language::compression
