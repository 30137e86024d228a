// Counted handles: a handle that holds an array with its own header, the
// element count and the element size (two 16-bit words, host order: the
// block is never stored), followed by count x size bytes.
#pragma once

#include "platform/MacTypes.h"

// A new 4-byte counted handle {0, elementSize}; nil when memory is short.
Handle NewCountedHandle(SInt16 elementSize);

// Grows the handle by n elements; the count grows only when the resize
// succeeded. The handle's lock state is put back afterwards. Answers the
// memory result (nilHandleErr for a nil handle).
OSErr GrowCountedHandle(Handle h, SInt16 n);
inline OSErr AppendCountedHandleElement(Handle h) { return GrowCountedHandle(h, 1); }

SInt16 CountedHandleCount(Handle h);
SInt16 CountedHandleElementSize(Handle h);
// Address of element i (from 0); valid until the handle is resized.
void* CountedHandleElement(Handle h, SInt16 i);
