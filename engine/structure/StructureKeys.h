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

// Length-prefixed keys of the users-and-groups scrambling: XORed byte by
// byte, key byte j mod length. The password key covers a stored password's
// characters, the resource key the whole content of 'PAQ7'; structures of
// format 9 scrambled 'PAQ7' with the older 10-byte key.
inline constexpr UInt8 kPasswordKey[] = {13,   0x6D, 0xC2, 0x19, 0xA4, 0x3B, 0xE7, 0x52,
                                         0x8F, 0x06, 0xD9, 0x71, 0x2C, 0xB5};
inline constexpr UInt8 kUsersResourceKey[] = {
    23,   0x3E, 0x91, 0xC7, 0x0A, 0x5D, 0xE2, 0x74, 0x1B, 0xA8, 0x6F, 0xD3, 0x29,
    0x84, 0xF6, 0x47, 0xBC, 0x13, 0x9A, 0x65, 0xCE, 0x30, 0x5B, 0xE9};
inline constexpr UInt8 kOlderUsersResourceKey[] = {10,   0xA7, 0x1C, 0x5E, 0x93, 0x2D,
                                                   0xF0, 0x68, 0xB4, 0x0D, 0x7A};

}  // namespace structurekeys
