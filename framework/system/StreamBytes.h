#pragma once
// Reading a length-counted run of bytes from a VIT stream into a handle.
#include "platform/MacTypes.h"

class VStreamVIT;

// Reads length bytes into a new handle that grows as they arrive, so a
// length the stream does not hold fails on the read with nothing large
// allocated for it. On an error *out is null.
SInt32 GetStreamBytesToHandle(VStreamVIT* stream, SInt32 length, Handle* out);
