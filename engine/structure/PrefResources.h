// Preference resources: settings stored as small typed resources, read and
// written as bytes, integers, strings or whole handles. A preference with a
// negative id lives in the open structure (a pseudo-resource of the current
// file); one with an id of 0 or more lives in the application's preferences
// file (framework/system/ApplicationPreferencesFile.h), where these calls
// pass it on. Values are stored big-endian.
//
// Codes: 0 success; -1 no current pseudo-resource file (structure) or the
// preferences file cannot be opened; -2 no such resource; -3 the resource is
// shorter than the length asked for (nothing copied); on writes also the
// platform's resource or memory error, and -9980 when another process holds
// the editing lock of a structure preference.
#pragma once

#include "platform/MacTypes.h"

[[nodiscard]] OSErr ReadPrefResource(ResType type, SInt16 id, void* buffer, SInt32 length,
                                     bool inStructure);
// *out is a new handle with a copy of the whole resource (null when absent).
[[nodiscard]] OSErr ReadPrefHandle(ResType type, SInt16 id, Handle* out, bool inStructure);
[[nodiscard]] OSErr WritePrefResource(ResType type, SInt16 id, const void* data, SInt32 length,
                                      bool inStructure);
[[nodiscard]] OSErr WritePrefHandle(ResType type, SInt16 id, Handle data, bool inStructure);

// The typed calls: in the structure when id < 0, in the preferences file
// otherwise. Readers answer the default when the read fails for any reason.
SInt32 ReadPrefLong(ResType type, SInt16 id, SInt32 defaultValue);
SInt16 ReadPrefWord(ResType type, SInt16 id, SInt16 defaultValue);
UInt8 ReadPrefByte(ResType type, SInt16 id, UInt8 defaultValue);
[[nodiscard]] OSErr WritePrefLong(ResType type, SInt16 id, SInt32 value);
[[nodiscard]] OSErr WritePrefWord(ResType type, SInt16 id, SInt16 value);
[[nodiscard]] OSErr WritePrefByte(ResType type, SInt16 id, UInt8 value);
// A length byte and its characters; on failure the empty string.
[[nodiscard]] OSErr ReadPrefString(ResType type, SInt16 id, StringPtr buffer256);
[[nodiscard]] OSErr WritePrefString(ResType type, SInt16 id, ConstStringPtr string);
