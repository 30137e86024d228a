/*
 * Rewrites the resources of an older structure into the longer current layouts, one byte range at
 * a time, and prepares the older preferences record so that it can be rewritten. The converters
 * size a zero-filled output from a clamped count and then copy through helpers whose reads answer
 * 0 past the input's end, so a new byte with no old source stays 0. For a typed record the first
 * user's password may first have to unscramble the preferences, which is why preparation comes
 * before conversion. The options go onto the converted record last, since conversion rebuilds the
 * header and leaves their bytes at 0. Nothing is shared between calls.
 */
#include "engine/structure/OlderLayouts.h"

#include <algorithm>
#include <cstring>

#include "engine/structure/UsersAndGroups.h"
#include "platform/Endian.h"

namespace olderlayouts {
namespace {

constexpr SInt32 kNewPrefsHeaderSize = 78;
constexpr SInt32 kNewTableEntrySize = 14;
constexpr SInt32 kNewTableHeaderSize = 30;
constexpr SInt32 kNewFieldSize = 66;
constexpr SInt32 kFormListHead = 6;
constexpr SInt32 kNewFormEntrySize = 270;
constexpr SInt32 kNameFieldSize = 32;
constexpr SInt32 kMenuHeaderSize = 24;
constexpr SInt32 kNewMenuItemSize = 86;
constexpr SInt16 kPrefsSignature = 4444;
constexpr UInt8 kConvertedFormat = 15;

// Reads of the old bytes that answer 0 past their end.
UInt8 OlAt(const Bytes& b, SInt64 at) {
  return at >= 0 && at < SInt64(b.size()) ? b[size_t(at)] : 0;
}
UInt16 OlWord(const Bytes& b, SInt64 at) { return UInt16(OlAt(b, at) << 8 | OlAt(b, at + 1)); }
// Only the source side is range-checked, so the caller must already have sized `to` to hold toAt +
// count bytes.
void OlCopy(Bytes* to, SInt64 toAt, const Bytes& from, SInt64 fromAt, SInt64 count) {
  for (SInt64 i = 0; i < count; ++i) (*to)[size_t(toAt + i)] = OlAt(from, fromAt + i);
}
void OlPutWord(Bytes* b, SInt64 at, UInt16 v) { platform::WriteBE16(b->data() + at, v); }

// A length-prefixed name of an old field of `oldField` bytes into a cleared
// field of `newField` bytes: the length is cut to what the old field holds.
void OlCopyName(Bytes* to, SInt64 toAt, SInt32 newField, const Bytes& from, SInt64 fromAt,
                SInt32 oldField) {
  // One byte of a field is its length, so a 16-byte field holds at most 15 characters: a length
  // byte of 200 going from 16 to 32 bytes becomes 15. Bytes behind the name are not copied, so
  // leftovers in the old field do not reach the new one.
  const SInt32 length = std::min<SInt32>({OlAt(from, fromAt), oldField - 1, newField - 1});
  (*to)[size_t(toAt)] = UInt8(length);
  OlCopy(to, toAt + 1, from, fromAt + 1, length);
}

// The records the bytes after `head` hold whole.
SInt64 OlRecordsHeld(const Bytes& b, SInt64 head, SInt64 record) {
  // Whole division drops a partial last record: 167 bytes with a 24-byte head and 46-byte records
  // give 143 / 46 = 3.
  return SInt64(b.size()) <= head ? 0 : (SInt64(b.size()) - head) / record;
}

// The count of the int16 at 0, clamped to 0..held; *clamped when it moved.
SInt64 OlClampedCount(SInt64 claimed, SInt64 held, bool* clamped) {
  const SInt64 n = std::clamp<SInt64>(claimed, 0, held);
  // The flag is only raised here, not reset, so a caller's earlier finding of a short header
  // survives.
  if (n != claimed) *clamped = true;
  return n;
}

}  // namespace

SInt16 PrepareTypedOlderPrefs(Bytes* record, const UInt8* passwordKey) {
  // Unscrambling has to come first: bytes 10 to 13 and the signature at 214 lie inside the
  // scrambled range and would be garbled if they were written before it.
  if (passwordKey != nullptr && passwordKey[0] != 0)
    ScrambleBytes(record->data(), SInt32(std::min<size_t>(record->size(), kOlderPrefsMinimum)),
                  passwordKey);
  if (record->size() < size_t(kTypedOlderPrefsSize)) {
    record->resize(kTypedOlderPrefsSize, 0);
    // The resize zeroes only what it adds. A 1100-byte record still has old bytes from 1066 to
    // 1099, and this clears those too.
    std::fill(record->begin() + kOlderPrefsMinimum, record->end(), UInt8(0));
  }
  std::fill(record->begin() + 10, record->begin() + 14, UInt8(0));
  // ConvertOlderPrefs copies the 32 bytes from 214 to offset 10, so this word ends up at byte 10
  // of the new header.
  OlPutWord(record, kOlderPrefsSignatureAt, UInt16(kPrefsSignature));
  return SInt16(OlWord(*record, kOlderPrefsMenuBarsAt));
}

SInt16 PrepareTypedOlderPrefsFor(Bytes* record, bool hasPrefsOne, const Bytes& storedUsers) {
  Bytes key;
  if (!hasPrefsOne) key = FirstOlderUserPassword(storedUsers);
  // An empty key becomes null, which skips the unscrambling; otherwise the pointer stays good
  // because `key` outlives the call.
  return PrepareTypedOlderPrefs(record, key.empty() ? nullptr : key.data());
}

Converted ConvertOlderPrefs(const Bytes& old) {
  Converted out;
  const SInt16 claimed = SInt16(OlWord(old, 0));
  const SInt16 n = std::clamp<SInt16>(claimed, 0, kOlderPrefsMostTables);
  // The last byte read for n tables is 1265 + n.
  const SInt64 needed = n > 0 ? 1266 + n : kOlderPrefsMinimum;
  // A short record raises the flag but does not lower n: 2 tables in 1066 bytes need 1268, so both
  // entries are still written, with 0 for the bytes that lie past the end.
  out.clamped = n != claimed || SInt64(old.size()) < needed;
  Bytes& b = out.bytes;
  b.assign(size_t(kNewPrefsHeaderSize + kNewTableEntrySize * n), 0);
  OlPutWord(&b, 0, UInt16(n));
  b[2] = OlAt(old, 2);
  b[3] = UInt8(OlAt(old, 3) | 0x20);
  b[4] = kConvertedFormat;
  b[5] = OlAt(old, 5);
  b[7] = OlAt(old, 11);
  OlCopy(&b, 10, old, 214, 32);
  OlCopy(&b, 42, old, 246, 2);
  OlCopy(&b, 44, old, 248, 4);
  OlCopy(&b, 48, old, 252, 4);
  b[56] = OlAt(old, 1056);
  OlCopy(&b, 58, old, 1058, 8);
  for (SInt32 t = 1; t <= n; ++t) {
    // Tables count from 1, so the first entry starts at 64 + 14 = 78, right behind the header.
    // Byte 13 of an entry has no old source and stays 0.
    const SInt64 e = 64 + kNewTableEntrySize * t;
    OlCopy(&b, e, old, 12 + 2 * t, 2);
    OlCopy(&b, e + 2, old, 256 + 8 * (t - 1), 8);
    OlCopy(&b, e + 10, old, 1064 + 2 * t, 2);
    b[size_t(e + 12)] = OlAt(old, 1265 + t);
  }
  return out;
}

// Byte 73 must be set after the fill, which covers 70 to 77 and would clear it again.
void SetConvertedPrefsOptions(Bytes* prefs) {
  if (prefs->size() < size_t(kNewPrefsHeaderSize)) prefs->resize(kNewPrefsHeaderSize, 0);
  Bytes& b = *prefs;
  OlPutWord(&b, 68, 8080);
  std::fill(b.begin() + 70, b.begin() + 78, UInt8(0));
  b[73] = 1;
  b[9] = 1;
}

Converted ConvertOlderTableStructure(const Bytes& old) {
  Converted out;
  out.clamped = old.size() < size_t(kOlderTableHeaderSize);
  const SInt64 n =
      OlClampedCount(SInt16(OlWord(old, 0)),
                     OlRecordsHeld(old, kOlderTableHeaderSize, kOlderFieldSize), &out.clamped);
  Bytes& b = out.bytes;
  b.assign(size_t(kNewTableHeaderSize + kNewFieldSize * n), 0);
  OlPutWord(&b, 0, UInt16(n));
  OlCopy(&b, 2, old, 2, 8);  // the three words at 2, 4, 6 and the bytes 8, 9
  OlCopy(&b, 14, old, 14, 2);
  const SInt32 oldLeft = SInt16(OlWord(old, 16));
  const SInt32 oldRight = SInt16(OlWord(old, 20));
  // Boxes were drawn with narrower type: widen the left edge by half and
  // keep the box's width.
  const SInt32 left = oldLeft * 3 / 2;
  OlPutWord(&b, 16, UInt16(SInt16(left)));
  OlCopy(&b, 18, old, 18, 2);
  OlPutWord(&b, 20, UInt16(SInt16(left + (oldRight - oldLeft))));
  OlCopy(&b, 22, old, 22, 2);
  for (SInt64 j = 0; j < n; ++j) {
    const SInt64 from = kOlderTableHeaderSize + kOlderFieldSize * j;
    const SInt64 to = kNewTableHeaderSize + kNewFieldSize * j;
    OlCopyName(&b, to, kNameFieldSize, old, from, 16);
    // The old byte at 17 is dropped, and the new bytes at 33, 38, 39, 64 and 65 stay 0.
    b[size_t(to + 32)] = OlAt(old, from + 16);
    OlCopy(&b, to + 34, old, from + 18, 2);
    OlCopy(&b, to + 36, old, from + 20, 2);
    OlCopy(&b, to + 40, old, from + 22, 24);
  }
  return out;
}

Converted ConvertOlderFormList(const Bytes& old) {
  Converted out;
  out.clamped = old.size() < size_t(kFormListHead);
  const SInt64 n = OlClampedCount(
      SInt16(OlWord(old, 0)), OlRecordsHeld(old, kFormListHead, kOlderFormEntrySize), &out.clamped);
  Bytes& b = out.bytes;
  b.assign(size_t(kFormListHead + kNewFormEntrySize * n), 0);
  OlPutWord(&b, 0, UInt16(n));
  OlCopy(&b, 2, old, 2, 4);
  for (SInt64 i = 0; i < n; ++i) {
    const SInt64 from = kFormListHead + kOlderFormEntrySize * i;
    const SInt64 to = kFormListHead + kNewFormEntrySize * i;
    OlCopyName(&b, to, kNameFieldSize, old, from, 16);
    OlCopy(&b, to + 32, old, from + 16, kOlderFormEntrySize - 16);
  }
  return out;
}

Converted ConvertOlderProjectMethods(const Bytes& old) {
  Converted out;
  const SInt64 n = OlRecordsHeld(old, 0, kOlderProjectMethodSize);
  // There is no stored count to check here, so the flag means that bytes of a cut entry are left
  // over: 38 bytes give one entry and 10 spare bytes.
  out.clamped = SInt64(old.size()) != n * kOlderProjectMethodSize;
  Bytes& b = out.bytes;
  b.assign(size_t(kProjectMethodSize * n), 0);
  for (SInt64 i = 0; i < n; ++i) {
    const SInt64 from = kOlderProjectMethodSize * i;
    const SInt64 to = kProjectMethodSize * i;
    OlCopyName(&b, to, kNameFieldSize, old, from, 16);
    OlCopy(&b, to + 32, old, from + 16, 2);
    OlCopy(&b, to + 36, old, from + 20, 8);
  }
  return out;
}

Converted ConvertOlderTableNames(const Bytes& old, SInt32 tables) {
  Converted out;
  const SInt64 n = OlClampedCount(tables, OlRecordsHeld(old, 0, kOlderTableNameSize), &out.clamped);
  Bytes& b = out.bytes;
  b.assign(size_t(kNameFieldSize * n), 0);
  for (SInt64 i = 0; i < n; ++i)
    OlCopyName(&b, kNameFieldSize * i, kNameFieldSize, old, kOlderTableNameSize * i,
               kOlderTableNameSize);
  return out;
}

Converted ConvertOlderMenu(const Bytes& old) {
  Converted out;
  out.clamped = old.size() < size_t(kMenuHeaderSize);
  const SInt64 n =
      OlClampedCount(SInt16(OlWord(old, 0)),
                     OlRecordsHeld(old, kMenuHeaderSize, kOlderMenuItemSize), &out.clamped);
  Bytes& b = out.bytes;
  b.assign(size_t(kMenuHeaderSize + kNewMenuItemSize * n), 0);
  OlPutWord(&b, 0, UInt16(n));
  // The title field keeps its 16 bytes, but copying it as a name still cuts a too large length and
  // drops what follows the characters.
  OlCopyName(&b, 2, 16, old, 2, 16);
  OlCopy(&b, 18, old, 18, kMenuHeaderSize - 18);
  for (SInt64 i = 0; i < n; ++i) {
    const SInt64 from = kMenuHeaderSize + kOlderMenuItemSize * i;
    const SInt64 to = kMenuHeaderSize + kNewMenuItemSize * i;
    OlCopyName(&b, to, kNameFieldSize, old, from, 32);
    OlCopyName(&b, to + 32, kNameFieldSize, old, from + 32, 16);
    OlCopy(&b, to + 64, old, from + 48, 12);
  }
  return out;
}

Bytes RescrambleOlderUsers(const Bytes& stored) {
  Bytes b = stored;
  // The four zero bytes are already plain, so they skip the older key and only get the new
  // scrambling.
  if (b.empty())
    b.assign(4, 0);
  else
    ScrambleBytes(b.data(), SInt32(b.size()), OlderUsersResourceScrambleKey());
  ScrambleBytes(b.data(), SInt32(b.size()), UsersResourceScrambleKey());
  return b;
}

Bytes FirstOlderUserPassword(const Bytes& stored) {
  constexpr SInt64 kFirstUserAt = 4;
  const SInt64 fieldAt = kFirstUserAt + kUserPasswordOffset;
  if (SInt64(stored.size()) < kFirstUserAt + kOldUserRecordSize) return {};
  // Only the part up to the end of the first record is unscrambled, which relies on the scrambling
  // of a byte not depending on the bytes after it.
  Bytes plain(stored.begin(), stored.begin() + kFirstUserAt + kOldUserRecordSize);
  ScrambleBytes(plain.data(), SInt32(plain.size()), OlderUsersResourceScrambleKey());
  if (SInt16(OlWord(plain, 0)) <= 0) return {};
  const SInt32 length = std::min<SInt32>(plain[size_t(fieldAt)], kUserPasswordMax);
  if (length == 0) return {};
  Bytes field(plain.begin() + fieldAt, plain.begin() + fieldAt + 1 + length);
  // The length may have been cut to kUserPasswordMax, so the prefix is rewritten to match the
  // characters returned; the result can then serve directly as a key for PrepareTypedOlderPrefs.
  field[0] = UInt8(length);
  return field;
}

}  // namespace olderlayouts
