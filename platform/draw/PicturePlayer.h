// What tests see of the picture player beyond DrawPicture (Pictures.h).
#pragma once

#include <functional>

#include "platform/MacTypes.h"

namespace platform::sim {

// Called with each opcode the player reads (the end opcode too) and the
// offset of its opcode word (byte, in version 1) from the picture's start,
// before its data is read. An empty function turns the trace off. Tests
// compare the player's walk with other readers' through it.
using PictureOpcodeTrace = std::function<void(UInt16 opcode, SInt64 offset)>;
void SetPictureOpcodeTrace(PictureOpcodeTrace trace);

}  // namespace platform::sim
