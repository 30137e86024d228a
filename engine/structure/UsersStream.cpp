// The scrambling of the users resource and the keys of every scrambling of
// the users and groups.
#include "engine/structure/UsersStream.h"

#include <cstring>

#include "engine/structure/StructureKeys.h"
#include "platform/Memory.h"

namespace {

// Where the structure preferences keep the structure's version byte.
constexpr SInt32 kUsersStreamPrefsVersionOffset = 4;

// The old-structure rule: -1 undecided (decided at the next scrambling that
// may decide it), 0 no, 1 yes.
SInt8 gOldStructureRule = -1;

bool OldStructureRuleApplies(StructureVersionSource version, bool decideWithout) {
  if (gOldStructureRule < 0) {
    const SInt16 v = version();
    if (v < 0 && !decideWithout) return false;
    gOldStructureRule = v < kCurrentStructureVersion ? 1 : 0;
  }
  return gOldStructureRule == 1;
}

}  // namespace

void ScrambleBytes(void* bytes, SInt32 length, ConstStr255Param key) {
  const SInt32 keyLength = key[0];
  if (keyLength == 0) return;
  auto* p = static_cast<UInt8*>(bytes);
  for (SInt32 j = 0; j < length; ++j) p[j] ^= key[1 + j % keyLength];
}

void ScramblePassword(Str255 out, ConstStr255Param password) {
  std::memcpy(out, password, size_t(password[0]) + 1);
  ScrambleBytes(out + 1, out[0], PasswordScrambleKey());
}

const UInt8* PasswordScrambleKey() { return structurekeys::kPasswordKey; }
const UInt8* UsersResourceScrambleKey() { return structurekeys::kUsersResourceKey; }
const UInt8* OlderUsersResourceScrambleKey() { return structurekeys::kOlderUsersResourceKey; }

SInt16 StructureVersionOf(Handle prefs) {
  if (prefs == nullptr || GetHandleSize(prefs) <= kUsersStreamPrefsVersionOffset) return -1;
  return reinterpret_cast<const UInt8*>(*prefs)[kUsersStreamPrefsVersionOffset];
}

void ScrambleUsersContent(void* bytes, SInt32 length, StructureVersionSource version,
                          bool decideWithout) {
  if (version() == kStructureVersionWithOlderUsersKey) {
    ScrambleBytes(bytes, length, OlderUsersResourceScrambleKey());
    return;
  }
  if (OldStructureRuleApplies(version, decideWithout) && length > kLargestScrambledOldContent)
    return;
  ScrambleBytes(bytes, length, UsersResourceScrambleKey());
}

void ResetOldStructureRule() { gOldStructureRule = -1; }
