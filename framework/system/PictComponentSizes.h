// Component-size correction of stored pictures. Pictures made on other
// systems can hold direct pixel maps with more than 8 bits per component,
// which our drawing and conversions do not take: the correction sets such a
// component size (cmpSize) to 8 in place.
//
// cmpSize lies 38 bytes after its opcode word: opcode 2, base address 4, row
// bytes 2, bounds 8, version 2, pack type 2, pack size 4, resolutions 4 + 4,
// pixel type 2, pixel size 2, component count 2.
#pragma once

#include "platform/MacTypes.h"

// Before drawing: corrects the first DirectBitsRect (0x009A) after the
// header of a version 2 picture longer than 100 bytes, when it follows one
// or two clip regions (0x0001) right after the header. Every offset is
// checked against the handle's size before it is read. Nothing for null.
void ClampPictComponentSize(Handle picture);

// Before a picture goes to the scrap: walks the opcodes and corrects every
// DirectBitsRect, then the first DirectBitsRgn (0x009B; its length is not
// known, so that walk ends there). True when anything changed; false for
// null and for a picture the walker cannot open.
bool ClampPictComponentSizes(Handle picture);
// The same over size bytes of picture data at data (no trailer), changed
// in place.
bool ClampPictComponentSizes(void* data, SInt32 size);
