/*
 * Reads and writes the values a compiled module keeps in its modelled memory. A model address goes
 * through CompiledAt to a host pointer, numbers are converted from or to big-endian, and text
 * bytes are reached through handle ids that a registry turns into handles. The address map and the
 * registry both come from the shared CompiledHost(), so the module and process area must be set up
 * there before names resolve to addresses.
 */
#include "language/module/CompiledValues.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "language/core/LangValue.h"
#include "language/module/CompiledCodeHost.h"
#include "language/module/CompiledModuleLayout.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace language::module {

UInt8* CompiledAt(UInt32 address, UInt32 length) {
  return CompiledHost().map.Resolve(address, length);
}

bool CompiledChecksOn() { return (CompiledHeaderWord(kOptionWord) & kRuntimeChecksBit) != 0; }

UInt32 CompiledNameTargetInArea(UInt8 kind, UInt32 word, UInt32 area) {
  switch (kind) {
    case 1: return CompiledModuleBase() == 0 ? 0 : CompiledModuleBase() + word;
    case 3: return word;
    // A zero area means there is none, so it is not added to: word 0x20 would otherwise give 0x20,
    // which looks like a real address. With area 0x1000 the answer is 0x1020.
    case 7: return area == 0 ? 0 : area + word;
    default: return 0;
  }
}

UInt32 CompiledNameTarget(UInt8 kind, UInt32 word) {
  return CompiledNameTargetInArea(kind, word, CompiledProcessArea());
}

void CountCompiledChange(UInt32 address) {
  const UInt8* value = CompiledAt(address, 2);
  if (value == nullptr || value[1] == kUntrackedFlag) return;
  if (UInt8* counter = CompiledAt(address - 4, 4))
    platform::WriteBE32(counter, platform::ReadBE32(counter) + 1);
}

Handle CompiledHandle(const UInt8* word) {
  return CompiledHost().handles.Lookup(platform::ReadBE32(word));
}

void DisposeCompiledHandleWord(UInt8* word) {
  CompiledHost().handles.Dispose(platform::ReadBE32(word));
  // Clearing the word keeps a later call from using the disposed id.
  platform::WriteBE32(word, 0);
}

bool StoreCompiledHandleBytes(UInt8* word, const UInt8* bytes, UInt32 length) {
  if (Handle h = CompiledHandle(word)) {
    // The word holds a registry id, not an address, so it stays valid when resizing moves the
    // block. *h is read only after the resize for that reason, and bytes must not point into this
    // same handle.
    SetHandleSize(h, Size(length));
    if (MemError() != noErr) return false;
    if (length > 0) std::memcpy(*h, bytes, length);
    return true;
  }
  Handle h = NewHandle(Size(length));
  if (h == nullptr) return false;
  if (length > 0) std::memcpy(*h, bytes, length);
  platform::WriteBE32(word, CompiledHost().handles.Register(h));
  return true;
}

bool ReadCompiledTextPayload(const UInt8* lengthWord, CompiledBytes* out) {
  out->clear();
  const UInt32 length = platform::ReadBE16(lengthWord);
  Handle h = CompiledHandle(lengthWord + 2);
  // The missing handle is tested before the length, so length 5 with handle word 0 still succeeds
  // as empty.
  if (h == nullptr || *h == nullptr) return true;
  if (length > UInt32(GetHandleSize(h))) return false;
  out->assign(reinterpret_cast<const UInt8*>(*h), reinterpret_cast<const UInt8*>(*h) + length);
  return true;
}

bool WriteCompiledTextPayload(UInt8* lengthWord, const UInt8* bytes, UInt32 length) {
  // The bytes go first, so a failure leaves the old length beside the old bytes. The length must
  // be at most 65535, as the cast below keeps 16 bits.
  if (!StoreCompiledHandleBytes(lengthWord + 2, bytes, length)) return false;
  platform::WriteBE16(lengthWord, UInt16(length));
  return true;
}

UInt8* CompiledFixedString(UInt32 address, UInt32* capacity) {
  *capacity = 0;
  const UInt8* head = CompiledAt(address, 5);
  if (head == nullptr) return nullptr;
  const UInt32 declared = platform::ReadBE16(head + 2);
  // A capacity above 255 cannot be a length byte's; the value is damaged.
  if (declared > 255) return nullptr;
  // Capacity 10 resolves 15 bytes: five of header, then the characters. The type byte is not
  // looked at here.
  UInt8* value = CompiledAt(address, 5 + declared);
  if (value != nullptr) *capacity = declared;
  return value;
}

bool ReadCompiledString(UInt32 address, CompiledBytes* out) {
  out->clear();
  const UInt8* value = CompiledAt(address, 6);
  if (value == nullptr) return false;
  if (value[0] == kTextType) {
    // A text's handle word ends at +8, two bytes past what was resolved above.
    value = CompiledAt(address, 8);
    return value != nullptr && ReadCompiledTextPayload(value + 2, out);
  }
  if (value[0] != kFixedStringType) return false;
  const UInt8* characters = CompiledAt(address + 5, value[4]);
  if (characters == nullptr) return false;
  out->assign(characters, characters + value[4]);
  return true;
}

bool ReadCompiledReal(UInt32 address, double* out) {
  // The address is that of the double itself, not of a value's type byte.
  const UInt8* at = CompiledAt(address, 8);
  if (at == nullptr) return false;
  *out = std::bit_cast<double>(platform::ReadBE64(at));
  return true;
}

bool WriteCompiledReal(UInt32 address, double value) {
  UInt8* at = CompiledAt(address, 8);
  if (at == nullptr) return false;
  platform::WriteBE64(at, std::bit_cast<UInt64>(value));
  return true;
}

SInt32 RoundCompiledReal(double real) {
  // NaN fails both comparisons below and would reach lrint, so it is caught first. In the default
  // rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(real)) return INT32_MIN;
  if (real >= 2147483647.0) return INT32_MAX;
  if (real <= -2147483648.0) return INT32_MIN;
  return SInt32(std::lrint(real));
}

}  // namespace language::module
