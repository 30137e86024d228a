// The users-and-groups stream as 'PAQ7' 0 and 1 store it: the layouts of
// its records, and its scrambling, which follows the structure's version.
// The resource byte-order walk converts the stream while a resource file is
// read or written, below the users and groups themselves (UsersAndGroups.h,
// which describes the stream and the lists it fills).
#pragma once

#include "platform/MacTypes.h"

inline constexpr SInt16 kUsersStreamTag = SInt16(0xA0A0);

// UserRecord, 112 bytes.
inline constexpr SInt32 kUserRecordSize = 112;
inline constexpr SInt32 kOldUserRecordSize = 96;
inline constexpr SInt32 kUserStateOffset = 0;           // int32: 0 live, -4444 deleted
inline constexpr SInt32 kUserNameOffset = 4;            // 32 bytes, at most 31 characters
inline constexpr SInt32 kUserPasswordOffset = 36;       // 16 bytes, characters scrambled
inline constexpr SInt32 kUserMethodOffset = 52;         // 32 bytes, start-up method name
inline constexpr SInt32 kUserFirstRectOffset = 84;      // 4 x int16, -1 when new
inline constexpr SInt32 kUserSecondRectOffset = 92;     // 4 x int16, -1 when new
inline constexpr SInt32 kUserLoginCountOffset = 100;    // int16, wraps
inline constexpr SInt32 kUserLoginDateOffset = 102;     // day, month, year as int16
inline constexpr SInt32 kUserDefaultOwnerOffset = 108;  // int32
inline constexpr SInt32 kOldUserMethodOffset = 52;      // 16 bytes, at most 15 characters
inline constexpr SInt32 kOldUserTailOffset = 68;        // the 28 bytes of +84 in the current form
inline constexpr SInt32 kUserTailSize = 28;
inline constexpr SInt32 kUserNameMax = 31;
inline constexpr SInt32 kUserPasswordMax = 15;
inline constexpr SInt32 kDeletedUserState = -4444;

// GroupRecord, 36 + 2n bytes.
inline constexpr SInt32 kGroupRecordHeadSize = 36;
inline constexpr SInt32 kGroupNameOffset = 0;
inline constexpr SInt32 kGroupCountOffset = 32;
inline constexpr SInt32 kGroupOwnerOffset = 34;
inline constexpr SInt32 kGroupMembersOffset = 36;

// Byte-swap templates of the records.
inline constexpr SInt16 kUserRecordTemplate = 38;
inline constexpr SInt16 kGroupRecordTemplate = 40;
inline constexpr SInt16 kOldUserRecordTemplate = 107;

// Contents of 'PAQ7' 0 or 1 larger than this were stored plain by old
// structures.
inline constexpr SInt32 kLargestScrambledOldContent = 32767;

// Scrambling: byte j XOR key[j mod key length] (key length-prefixed; a key of
// length 0 changes nothing). Its own inverse.
void ScrambleBytes(void* bytes, SInt32 length, ConstStr255Param key);
// out = the password (at most 255 characters) with its characters scrambled
// by the password key; the length byte stays plain.
void ScramblePassword(Str255 out, ConstStr255Param password);
// The keys of StructureKeys.h as length-prefixed strings.
const UInt8* PasswordScrambleKey();
const UInt8* UsersResourceScrambleKey();
const UInt8* OlderUsersResourceScrambleKey();

// Structure versions the scrambling tells apart: the current one (older
// structures follow the old-structure rule) and the one whose users resource
// has the older key.
inline constexpr SInt16 kCurrentStructureVersion = 15;
inline constexpr SInt16 kStructureVersionWithOlderUsersKey = 9;

// The open structure's version byte ('PRQ7' 0 at offset 4) as its caller
// finds it; -1 when it has none.
using StructureVersionSource = SInt16 (*)();
// The version byte of a structure preferences record ('PRQ7' 0); -1 for
// none or one too short.
SInt16 StructureVersionOf(Handle prefs);
// Scrambles one 'PAQ7' content in place (its own inverse): with the older
// key for a version-9 structure, not at all for a content larger than
// kLargestScrambledOldContent under the old-structure rule, else with the
// users resource key. The rule (a structure older than version 15) is
// decided once, from `version`; while version answers -1 and !decideWithout
// it stays undecided and does not apply.
void ScrambleUsersContent(void* bytes, SInt32 length, StructureVersionSource version,
                          bool decideWithout);
// Makes the next scrambling decide the old-structure rule again (after a
// conversion wrote version 15 and scrambled 'PAQ7' with the resource key).
void ResetOldStructureRule();
