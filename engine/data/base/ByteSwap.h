// Byte-order conversion. Stored layouts are big-endian in memory and on
// disk; a file written in the other order (a "foreign" file) is converted
// when read and again before it is written back. Plain word swaps serve
// uniform buffers; anything with a layout is converted by a numbered template
// of "ByteSwap.txt", read once at start-up (syntax in docs/formats/byteswap.md).
//
// SwapByTemplate converts data just read from a foreign file: a count that
// steers the walk is read after its own conversion. SwapToFileOrder converts
// data about to be written: a count is read before it is converted. Both are
// their own inverse otherwise, so a buffer converted one way and back again
// holds its original bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/MacTypes.h"

struct FSRef;

// Reverse the bytes of one word, or of every word of a buffer (a trailing
// part shorter than a word is left alone).
void Swap16InPlace(void* address);
void Swap32InPlace(void* address);
void Swap16Array(void* address, SInt32 lengthInBytes);
void Swap32Array(void* address, SInt32 lengthInBytes);

// Replaces the template table with the templates of text. paramErr with the
// line and the fault in *errorText when the text is not well formed; the old
// table is kept then.
[[nodiscard]] OSErr ParseByteSwapTemplates(std::string_view text, std::string* errorText = nullptr);
// Reads and parses a template file ("ByteSwap.txt"); file errors as returned
// by the File Manager, paramErr for a malformed file.
[[nodiscard]] OSErr LoadByteSwapTemplates(const FSRef& file, std::string* errorText = nullptr);
bool HasByteSwapTemplate(SInt16 templateNumber);

// Converts buffer by template templateNumber. swapFlag 0 converts nothing
// (the walk still runs, so *consumed is right); any other value converts.
// length is the number of bytes the walk may touch, -1 when the caller
// vouches for the layout. *consumed (when not null) receives the bytes walked.
// resNotFound for an unknown template; eofErr when the walk would pass length
// (what was converted before that point stays converted).
[[nodiscard]] OSErr SwapByTemplate(SInt16 templateNumber, void* buffer, SInt16 swapFlag,
                                   SInt32* consumed, SInt32 length);
[[nodiscard]] OSErr SwapToFileOrder(SInt16 templateNumber, void* buffer, SInt16 swapFlag,
                                    SInt32* consumed, SInt32 length);
