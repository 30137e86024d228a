// The program's own scrambling constants, fixed once for every reader and
// writer: files scrambled with other values are unreadable by design. Later
// keys of the structure (passwords, users and groups) belong here too.
#pragma once

#include "platform/MacTypes.h"

namespace structurekeys {

// XORed into word i of a scrambled pseudo-resource, with i mod 16.
inline constexpr UInt32 kPseudoResScrambleTable[16] = {
    0x5A3C96E1, 0x0F7B2D48, 0xC41E8B73, 0x3D92A6F0, 0x81E45C2B, 0x6B09F3D7, 0xE2587A1C, 0x174DC095,
    0x9AF6318E, 0x4C20E7B9, 0xB7835D06, 0x28CF94A3, 0xF1367E5D, 0x6E9A0B72, 0x0354C8EF, 0xD8B1276A,
};

// The stamp is multiplied by this when an entry asks for the derived key.
inline constexpr UInt32 kPseudoResKeyFactor = 0x2F6B4D1F;

}  // namespace structurekeys
