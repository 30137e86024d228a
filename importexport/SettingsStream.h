#pragma once

#include "framework/core/VByteString.h"
#include "framework/core/VString.h"
#include "framework/system/VStream.h"

class TableStructure;

// The pieces of a saved import/export form that the document settings and
// the ODBC settings write alike: the header, the typed reads that survive a
// cut stream, and the table lookups their columns are checked against.

// The saved form this program writes; 1 (no XML block) is still read.
inline constexpr UInt16 kSettingsVersion = 2;

// Writes the header: program version, form version, writer's byte order.
void WriteSettingsHeader(VStream* stream);

// Reads the header and turns the stream round when the writer's numbers lie
// the other way. False on a failed stream or a version this program does not
// know (the latter also shows the unknown-version message); `version` gets
// the form version read.
bool ReadSettingsHeader(VStream* stream, UInt16* version);

void SettingsPutMacString(VStream* stream, ConstStr255Param text);

// Reads a string into `out` only when the stream yields one; a stored text
// longer than 255 characters is skipped (the stream kept in step) and `out`
// keeps what it held.
template <class S>
void SettingsGetString(VStream* stream, StringPtr out) {
  S s;
  const SInt32 result = s.ReadFromStream(stream, 0);
  if (result == kStringReadEmpty) {
    out[0] = 0;
  } else if (result == 0 && stream->GetError() == 0) {
    s.ToPString(out, 255, kCharSetMacRoman);
  }
}

// Typed reads that leave their target alone once the stream has failed, so
// that a cut stream keeps what was read before the cut.
void SettingsGetByte(VStream* stream, UInt8* out);
void SettingsGetWord(VStream* stream, SInt16* out);
void SettingsGetLong(VStream* stream, SInt32* out);
void SettingsGetFour(VStream* stream, UInt8* out, SInt32 n);

// Bytes between the stream's position and its end; 0 when either is unknown.
SInt64 SettingsBytesLeft(VStream* stream);

// The structure of a table of the open database; null for a number outside it.
const TableStructure* SettingsTableStructure(SInt16 table);

// Whether field `field` of table `table` exists in the open structure.
bool SettingsFieldExists(SInt16 table, SInt16 field);
