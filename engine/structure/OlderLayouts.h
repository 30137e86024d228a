// The layouts of the previous generation of structures and their rewriting
// into the current ones: pure functions from the old bytes to the new, with
// no file, handle or global touched, so each can be fed any bytes.
//
// Every converter trusts nothing the old bytes say about themselves: a
// count is clamped to the records the bytes really hold (and the result says
// so, for the report), bytes read past the end read as 0, and the new bytes
// hold exactly the records converted.
#pragma once

#include <string>
#include <vector>

#include "platform/MacTypes.h"

namespace olderlayouts {

using Bytes = std::vector<UInt8>;

struct Converted {
  Bytes bytes;
  // The old count claimed more (or other) records than its bytes hold.
  bool clamped = false;
};

// 'PRQ7' 0 of the older file kind: at least 1066 bytes; typed files grow to
// 1366 first. At most 100 tables: the per-table words at 12 + 2t would
// reach the signature at 214 beyond that.
inline constexpr SInt32 kOlderPrefsMinimum = 1066;
inline constexpr SInt32 kTypedOlderPrefsSize = 1366;
inline constexpr SInt16 kOlderPrefsMostTables = 100;
inline constexpr SInt32 kOlderPrefsSignatureAt = 214;
inline constexpr SInt32 kOlderPrefsMenuBarsAt = 8;

// The typed older record's preparation: the first 1066 bytes unscrambled
// with `passwordKey` when given (length-prefixed), grown to 1366 with
// everything from 1066 cleared when shorter, bytes 10 to 13 cleared, 4444
// at 214. Answers the menu-bar count of offset 8.
SInt16 PrepareTypedOlderPrefs(Bytes* record, const UInt8* passwordKey);

// Older structures of Finder type 'BAS3' or 'FIL3' are the typed ones.
inline bool IsTypedOlderFileType(OSType type) { return type == 'BAS3' || type == 'FIL3'; }
// The typed preparation with the key the conversion uses: the first user's
// password field of `storedUsers` ('PAQ7' 0 as stored) when the structure
// has no 'PRQ7' 1, else none. The check reads the record the same way.
SInt16 PrepareTypedOlderPrefsFor(Bytes* record, bool hasPrefsOne, const Bytes& storedUsers);

// The new 'PRQ7' 0 (78 + 14n bytes, format byte 15) from the old record.
// A count below 0 or above 100, or a record too short for its tables, is
// clamped.
Converted ConvertOlderPrefs(const Bytes& old);

// The options every converted structure gets in 'PRQ7' 0: 8080 at 68,
// bytes 70 to 77 cleared but 73 = 1, byte 9 = 1. A record shorter than the
// 78-byte header is grown to it first.
void SetConvertedPrefsOptions(Bytes* prefs);

// 'FIQ7': 24-byte header and 46-byte fields -> 30-byte header and 66-byte
// fields; the box's left and right are widened by half.
inline constexpr SInt32 kOlderTableHeaderSize = 24;
inline constexpr SInt32 kOlderFieldSize = 46;
Converted ConvertOlderTableStructure(const Bytes& old);

// 'TFQ7': 6-byte header, 254-byte entries -> 270-byte entries.
inline constexpr SInt32 kOlderFormEntrySize = 254;
Converted ConvertOlderFormList(const Bytes& old);

// 'TPQ7' 0: 28-byte entries -> 44-byte entries.
inline constexpr SInt32 kOlderProjectMethodSize = 28;
inline constexpr SInt32 kProjectMethodSize = 44;
Converted ConvertOlderProjectMethods(const Bytes& old);

// 'WNQ7' 0: 16 bytes a name -> 32, for `tables` tables.
inline constexpr SInt32 kOlderTableNameSize = 16;
Converted ConvertOlderTableNames(const Bytes& old, SInt32 tables);

// 'MENQ': 24-byte header, 70-byte items -> 86-byte items.
inline constexpr SInt32 kOlderMenuItemSize = 70;
Converted ConvertOlderMenu(const Bytes& old);

// 'PAQ7' 0 or 1 as stored: unscrambled with the older key and scrambled
// with the resource key, the stream unchanged. An empty one becomes the four
// zero bytes of an empty older-form stream.
Bytes RescrambleOlderUsers(const Bytes& stored);

// The first user's stored password field (length-prefixed, at most 15
// characters) of an older-form 'PAQ7' 0 as stored (scrambled with the older
// key); empty when there is no user or the field is empty.
Bytes FirstOlderUserPassword(const Bytes& stored);

}  // namespace olderlayouts
