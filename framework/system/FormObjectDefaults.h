// The fixed defaults that the form readers store into new object records,
// and the picture-library entry point that this system does not provide.
#pragma once

#include "platform/MacTypes.h"

// out[0] = 9961968 with the flag, else 9961978; out[1] = 0. The second
// argument is not read.
void SetDefaultObjectColors(SInt32 out[2], const void* unused, bool flag);
// out[0] = 0x1ebd27ff, out[1] = -1600.
void SetDefaultFrameValues(SInt32 out[2]);
// Adding a picture to the library is not supported: -1, nothing done.
SInt32 AddPictureToLibraryStub(Handle picture, SInt16 id, ConstStr255Param name);
